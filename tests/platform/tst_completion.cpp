// A coroutine that awaits a one-shot completion wakes up after it is set,
// through the event loop, never inside the code that set it.
#include "platform/runtime/Completion.h"

#include <QCoro/QCoroTask>
#include <QTest>

class TestCompletion : public QObject {
    Q_OBJECT

private slots:
    void waiterResumesThroughTheEventLoop();
    void alreadySetDoesNotSuspend();
};

namespace {
QCoro::Task<> waitFor(rt::Completion &c, QStringList &log)
{
    log << QStringLiteral("waiting");
    co_await c;
    log << QStringLiteral("woken");
}
} // namespace

void TestCompletion::waiterResumesThroughTheEventLoop()
{
    rt::Completion c;
    QStringList log;
    waitFor(c, log);
    QCOMPARE(log, QStringList{"waiting"});
    c.set();
    log << QStringLiteral("set returned");
    QCOMPARE(log, (QStringList{"waiting", "set returned"}));
    QTRY_COMPARE(log, (QStringList{"waiting", "set returned", "woken"}));
}

void TestCompletion::alreadySetDoesNotSuspend()
{
    rt::Completion c;
    c.set();
    QStringList log;
    waitFor(c, log);
    QCOMPARE(log, (QStringList{"waiting", "woken"}));
}

QTEST_GUILESS_MAIN(TestCompletion)
#include "tst_completion.moc"
