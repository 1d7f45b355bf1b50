/*
 * Sets up the loader's tests and works its window from within the test program. RunningLoader
 * starts the procedure as a coroutine, looks up the window it opened and acts on its controls;
 * once the procedure returns, m_done is set and control lookups give null. The other functions
 * prepare maps and text files, read PEO.db back by raw queries and answer the forms and stop
 * dialogs a load may bring up.
 */
#include "loader/support/LoaderFixture.h"

#include "common/TestStore.h"

#include "core/Globals.h"
#include "loader/CatCargarDatos.h"
#include "platform/runtime/StopDialog.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <QFile>

#include <stdexcept>

void LoaderSuite::initTestCase()
{
    initServices();
    // A case closes every window it opens; the next case still needs the application.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void LoaderSuite::init()
{
    m_cwd = std::make_unique<ScratchDir>();
    GLO::ARCTMP = "";
    m_t = newThread();
    if (m_map == Map::Names)
        addNamesMap(*m_t);
}

void LoaderSuite::cleanup()
{
    m_t.reset();
    m_cwd.reset();
}

void addNamesMap(Thread &t)
{
    // The pieces 1, 2 and 3 of a line go to the fields 2, 3 and 4. Field 1, the identifier, has no
    // row, so a file does not supply it.
    addFieldMap(t, {{"PEO", 1, 2, "PEO:FIRSTNAME"}, {"PEO", 2, 3, "PEO:LASTNAME"}, {"PEO", 3, 4, "PEO:GENDER"}});
}

QStringList storedPeople()
{
    // Asked first because a query on a missing table would fail. A table not yet made so reads the
    // same as an empty one.
    if (!teststore::tableExists("PEO"))
        return {};
    return rawQuery(QStringLiteral("PEO.db"),
                    QStringLiteral("SELECT ID, IFNULL(FIRSTNAME, ''), IFNULL(LASTNAME, ''), "
                                   "IFNULL(GENDER, '') FROM PEO ORDER BY ID"));
}

QString peopleIntegrity()
{
    // On the server: every stored sort key is the one the server makes of its text.
    if (teststore::onServer())
        return rawQuery(QStringLiteral("PEO.db"),
                        QStringLiteral("SELECT CASE WHEN count(*) = 0 THEN 'ok' ELSE count(*) || ' stale keys' END "
                                       "FROM peo WHERE \"lastname:nocase\" IS DISTINCT FROM nocase_key(lastname)"))
            .join(QLatin1Char(' '));
    return rawQuery(QStringLiteral("PEO.db"), QStringLiteral("PRAGMA integrity_check")).join(QLatin1Char(' '));
}

QString writeFile(const QString &name, const QByteArray &bytes)
{
    // A short write counts as a failure too. The file is closed, and so flushed, when f goes out
    // of scope.
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the test file");
    return name;
}

QByteArray peopleLines(int count, const QByteArray &prefix)
{
    QByteArray out;
    // Room for lines such as "Nombre123;Apellido123;F", 24 bytes with the line feed. It is a hint
    // only; longer lines make the array grow.
    out.reserve(qsizetype(count) * 24);
    for (int i = 1; i <= count; ++i)
        out += prefix + QByteArray::number(i) + ";Apellido" + QByteArray::number(i) + (i % 2 ? ";F\n" : ";M\n");
    return out;
}

void chooseByValue(QComboBox *combo, const QString &value)
{
    const int index = combo->findData(value);
    // Setting the index does not emit activated, which Qt keeps for choices made by the user, so
    // it is emitted by hand. An unknown value gives -1 and clears the choice.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

QString helperPath()
{
    return QStringLiteral(HELPER_DIR "/helper_loader");
}

RunningLoader::RunningLoader(Thread &t) : m_thread(t)
{
    // The task runs at once up to its first suspension, so the window can be looked up right
    // after.
    m_task.emplace(run(t));
    m_window = OpenWindow(QStringLiteral("ViewWindow"));
}

RunningLoader::~RunningLoader()
{
    close();
}

QCoro::Task<> RunningLoader::run(Thread &t)
{
    co_await CatCargarDatos(t);
    m_done = true;
}

void RunningLoader::choose(const char *name, const QString &value)
{
    if (auto *combo = control<QComboBox>(name))
        chooseByValue(combo, value);
}

void RunningLoader::setFileName(const QString &name)
{
    auto *entry = control<QLineEdit>("?GLO:ARCTMP");
    if (!entry)
        return;
    entry->setFocus();
    entry->setText(name);
    // setText() clears the modified mark and does not emit editingFinished, so both are supplied
    // here, after the text.
    entry->setModified(true);
    emit entry->editingFinished();
}

void RunningLoader::press(const char *button)
{
    if (auto *b = control<QPushButton>(button))
        b->click();
}

bool RunningLoader::close()
{
    if (!m_task || m_done)
        return true;
    // Each wait lets the event loop close the cancelled form. The limit keeps a form that will not
    // close from holding the test for ever.
    for (int guard = 0; guard < 1000 && openForm(m_thread); ++guard) {
        pressInForm(m_thread, "?CANCEL");
        QTest::qWait(5);
    }
    if (m_window && !m_done && m_window->topLevel())
        m_window->topLevel()->close();
    return QTest::qWaitFor([this] { return m_done; }, 10000);
}

fw::WindowManager *openForm(const Thread &t)
{
    const auto open = fw::WindowManager::openWindows();
    // Searched from the end, so the last listed of several matching forms is taken.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        fw::WindowManager *w = *it;
        if (&w->thread() == &t && w->window() && w->window()->objectName() == QLatin1String("QuickWindow")
            && w->isOpen())
            return w;
    }
    return nullptr;
}

bool pressInForm(const Thread &t, const char *button)
{
    auto *b = controlOf<QPushButton>(openForm(t), button);
    if (!b)
        return false;
    b->click();
    return true;
}

StopScript::StopScript()
{
    // The handler holds a pointer to this object, so the destructor has to take it out again.
    rt::setStopHandler([this](const QString &text) {
        m_shown << text;
        return true;
    });
}

StopScript::~StopScript()
{
    rt::setStopHandler({});
}
