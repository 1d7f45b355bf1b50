/*
 * Works the fast-load window through its controls while its procedure runs as a coroutine on the
 * same event loop. Checks and loads follow one pattern: clear the label that will tell the result,
 * act, then wait until it shows text again. The waits have a limit and give false when it passes.
 */
#include "RunningFastLoad.h"

#include "loader/FastLoadWindow.h"
#include "loader/support/LoaderFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

RunningFastLoad::RunningFastLoad(Thread &t)
{
    m_task.emplace(run(t));
    m_window = OpenWindow(QStringLiteral("FastLoadWindow"));
}

RunningFastLoad::~RunningFastLoad()
{
    if (!m_done && m_window)
        m_window->topLevel()->close();
    // A destructor cannot fail the test by its result, so a window that stays open is only warned
    // of.
    if (!QTest::qWaitFor([this] { return m_done; }))
        qWarning("the fast-load window did not close");
}

QCoro::Task<> RunningFastLoad::run(Thread &t)
{
    co_await fastLoadWindow(t);
    m_done = true;
}

QString RunningFastLoad::text(const char *label) const
{
    const auto *l = control<QLabel>(label);
    return l ? l->text() : QString();
}

bool RunningFastLoad::check(const QString &name)
{
    control<QLabel>("?RESUMEN")->clear();
    QLineEdit *entry = control<QLineEdit>("?LOC:ARCHIVO");
    entry->setFocus();
    // The typed name replaces the one already there instead of being added to it.
    entry->selectAll();
    QTest::keyClicks(entry, name);
    QTest::keyClick(entry, Qt::Key_Return);
    return checked();
}

bool RunningFastLoad::recheck()
{
    control<QLabel>("?RESUMEN")->clear();
    press("?BREVISAR");
    return checked();
}

// The summary is cleared before the check is asked for: the next text it
// shows other than the one of a check in progress is the check's.
bool RunningFastLoad::checked()
{
    return QTest::qWaitFor(
        [this] {
            const QString said = text("?RESUMEN");
            return !said.isEmpty() && said != QStringLiteral("Revisando el archivo…")
                && control<QPushButton>("?BREVISAR")->isEnabled();
        },
        20000);
}

void RunningFastLoad::choose(const char *name, const QString &value)
{
    chooseByValue(control<QComboBox>(name), value);
}

void RunningFastLoad::load()
{
    // Cleared so that loaded() cannot take the result of an earlier load for this one. Call load()
    // first, then loaded().
    control<QLabel>("?RESULTADO")->clear();
    press("?BCARGAR");
}

bool RunningFastLoad::loaded()
{
    return QTest::qWaitFor([this] { return !text("?RESULTADO").isEmpty(); }, 60000);
}

void RunningFastLoad::press(const char *button)
{
    QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
}

QStringList RunningFastLoad::kinds() const
{
    QStringList out;
    auto *list = control<QTreeWidget>("?OBSERVACIONES");
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        out << item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|') + item->text(2);
    }
    return out;
}
