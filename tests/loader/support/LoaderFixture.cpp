#include "LoaderFixture.h"

#include "core/TableManagers.h"
#include "loader/CatCargarDatos.h"
#include "platform/runtime/StopDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#include <stdexcept>

namespace {

template <typename Fill>
void writeRows(Thread &t, drv::KeyedFile &file, int count, Fill fill)
{
    drv::Result r = file.open();
    if (r.code == drv::FileNotFound) {
        file.create();
        r = file.open();
    }
    if (!r)
        throw std::runtime_error(("cannot open " + file.fileName()).toStdString());
    t.Session.begin({&file}, 5000);
    for (int i = 0; i < count; ++i) {
        fill(i);
        if (!file.add())
            throw std::runtime_error("cannot add a row");
    }
    t.Session.commit();
    file.close();
}

} // namespace

void AddFieldMap(Thread &t, const std::vector<MapEntry> &rows)
{
    writeRows(t, t.Files.IDCAMPOS, int(rows.size()), [&](int i) {
        const MapEntry &m = rows[std::size_t(i)];
        t.IDCAMPOS.TABLA = m.tabla;
        t.IDCAMPOS.ORDEN = m.orden;
        t.IDCAMPOS.IDCAMPO = m.idcampo;
        t.IDCAMPOS.CAMPO = m.campo;
    });
    t.IDCAMPOS = IDCAMPOS::RECORD();
}

void AddNamesMap(Thread &t)
{
    AddFieldMap(t, {{"PEO", 1, 2, "PEO:FIRSTNAME"}, {"PEO", 2, 3, "PEO:LASTNAME"}, {"PEO", 3, 4, "PEO:GENDER"}});
}

void AddPeopleIds(Thread &t, const std::vector<int> &ids)
{
    writeRows(t, t.Files.people, int(ids.size()), [&](int i) {
        t.PEO.ID = ids[std::size_t(i)];
        t.PEO.FIRSTNAME = QStringLiteral("Nombre %1").arg(ids[std::size_t(i)]);
        t.PEO.LASTNAME = "Apellido";
        t.PEO.GENDER = "F";
    });
    t.PEO = PEO::RECORD();
}

QStringList StoredPeople()
{
    if (!QFile::exists(QStringLiteral("PEO.db")))
        return {};
    return RawQuery(QStringLiteral("PEO.db"),
                    QStringLiteral("SELECT ID, IFNULL(FIRSTNAME, ''), IFNULL(LASTNAME, ''), "
                                   "IFNULL(GENDER, '') FROM PEO ORDER BY ID"));
}

QString WriteFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the test file");
    return name;
}

fw::WindowManager *NewestWindow(const QString &name)
{
    const auto open = fw::WindowManager::OpenWindows();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if ((*it)->window() && (*it)->window()->objectName() == name)
            return *it;
    }
    return nullptr;
}

QString HelperPath()
{
    return QStringLiteral(HELPER_DIR "/helper_loader");
}

Helper::Helper(const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(HelperPath(), arguments);
}

Helper::~Helper()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

bool Helper::ready(const QByteArray &word)
{
    QDeadlineTimer deadline(15000);
    while (!m_output.contains(word)) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        m_process.waitForReadyRead(50);
        m_output += m_process.readAllStandardOutput();
    }
    return true;
}

RunningLoader::RunningLoader(Thread &t) : m_thread(t)
{
    m_task.emplace(run(t));
    m_window = NewestWindow(QStringLiteral("ViewWindow"));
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
    auto *combo = control<QComboBox>(name);
    if (!combo)
        return;
    const int index = combo->findData(value);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void RunningLoader::setFileName(const QString &name)
{
    auto *entry = control<QLineEdit>("?GLO:ARCTMP");
    if (!entry)
        return;
    entry->setFocus();
    entry->setText(name);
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
    // Forms the test left open are cancelled first, as the user would.
    for (int guard = 0; guard < 1000 && OpenForm(m_thread); ++guard) {
        PressInForm(m_thread, "?CANCEL");
        QTest::qWait(5);
    }
    if (m_window && !m_done && m_window->topLevel())
        m_window->topLevel()->close();
    return QTest::qWaitFor([this] { return m_done; }, 10000);
}

fw::WindowManager *OpenForm(const Thread &t)
{
    const auto open = fw::WindowManager::OpenWindows();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        fw::WindowManager *w = *it;
        if (&w->thread() == &t && w->window() && w->window()->objectName() == QLatin1String("QuickWindow")
            && w->isOpen())
            return w;
    }
    return nullptr;
}

bool PressInForm(const Thread &t, const char *button)
{
    auto *b = ControlOf<QPushButton>(OpenForm(t), button);
    if (!b)
        return false;
    b->click();
    return true;
}

StopScript::StopScript()
{
    rt::SetStopHandler([this](const QString &text) {
        m_shown << text;
        return true;
    });
}

StopScript::~StopScript()
{
    rt::SetStopHandler({});
}

ChooserScript::ChooserScript()
{
    rt::SetFileDialogHandler([this](const rt::FileDialogRequest &r) {
        m_asked << r;
        return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    });
}

// After the script, a dialog that nobody answers is cancelled rather than shown: it would wait forever.
ChooserScript::~ChooserScript()
{
    rt::SetFileDialogHandler([](const rt::FileDialogRequest &r) {
        qWarning("an unscripted file dialog: %s", qPrintable(r.caption));
        return QString();
    });
}
