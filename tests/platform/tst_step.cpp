// Where a list's thumb stands for a key value, and where a thumb dragged to
// a percentage puts the list: the numeric and the text steps.

#include "platform/framework/lists/StepLongClass.h"
#include "platform/framework/lists/StepStringClass.h"

#include <QTest>

#include <climits>

// The data slots fix exact percentages and values, so they pin how the steps round and clamp as
// well as their general direction. Limits are set once per step object, before the first question
// is asked of it.
class TestStep : public QObject {
    Q_OBJECT

private slots:
    void longPercentile_data();
    void longPercentile();
    void longValueAtPercentile_data();
    void longValueAtPercentile();
    void stringPercentile_data();
    void stringPercentile();
    void stringIgnoresCaseAndKeepsOrder();
    void stringValueLandsAtItsPercentile();
};

// A percentile is the distance from the lower limit over the whole span, cut down to a whole
// number and held between 1 and 100. For 150 between 1 and 300 that is 149 * 100 / 299 = 49.8, so
// 49.
void TestStep::longPercentile_data()
{
    QTest::addColumn<qint64>("low");
    QTest::addColumn<qint64>("high");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("percentile");
    QTest::newRow("lowest is 1, not 0") << qint64(1) << qint64(300) << qint64(1) << 1;
    QTest::newRow("highest") << qint64(1) << qint64(300) << qint64(300) << 100;
    QTest::newRow("middle") << qint64(1) << qint64(300) << qint64(150) << 49;
    QTest::newRow("three quarters") << qint64(101) << qint64(201) << qint64(176) << 75;
    // Equal limits leave a span of zero to divide by; the step answers the middle, 50, instead.
    QTest::newRow("all equal") << qint64(42) << qint64(42) << qint64(42) << 50;
    QTest::newRow("below the lowest") << qint64(10) << qint64(20) << qint64(3) << 1;
    QTest::newRow("above the highest") << qint64(10) << qint64(20) << qint64(99) << 100;
    QTest::newRow("negative values") << qint64(-100) << qint64(100) << qint64(0) << 50;
    // The span here is 4294967295, which no 32-bit signed number holds, and the distance is
    // multiplied by 100 on top of that; the sum must be done in a wider type.
    QTest::newRow("whole LONG range") << qint64(INT_MIN) << qint64(INT_MAX) << qint64(0) << 50;
    QTest::newRow("limits given high first") << qint64(300) << qint64(1) << qint64(300) << 100;
}

void TestStep::longPercentile()
{
    QFETCH(qint64, low);
    QFETCH(qint64, high);
    QFETCH(qint64, value);
    QFETCH(int, percentile);
    fw::StepLongClass step;
    step.setLimit(low, high);
    QCOMPARE(step.getPercentile(value), percentile);
}

// The way back is low + span * percentile / 100. With limits 1 and 301, percentile 1 gives 1 + 300
// / 100 = 4 and 50 gives 151; 120 is held at the upper limit.
void TestStep::longValueAtPercentile_data()
{
    QTest::addColumn<int>("percentile");
    QTest::addColumn<qint64>("value");
    QTest::newRow("0") << 0 << qint64(1);
    QTest::newRow("1") << 1 << qint64(4);
    QTest::newRow("50") << 50 << qint64(151);
    QTest::newRow("100") << 100 << qint64(301);
    QTest::newRow("past 100") << 120 << qint64(301);
}

void TestStep::longValueAtPercentile()
{
    QFETCH(int, percentile);
    QFETCH(qint64, value);
    fw::StepLongClass step;
    step.setLimit(1, 301);
    QCOMPARE(step.getValue(percentile), value);
}

// A letter counts by its place in the chosen alphabet. M is 12 places after A and Z is 25, so 12 /
// 25 gives 48. With digits placed before the letters, 9 is 9 places into the 35 from 0 to Z: 25.7,
// cut to 25.
void TestStep::stringPercentile_data()
{
    QTest::addColumn<QByteArray>("low");
    QTest::addColumn<QByteArray>("high");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("percentile");
    QTest::newRow("first") << QByteArray("A") << QByteArray("Z") << QByteArray("A") << 1;
    QTest::newRow("last") << QByteArray("A") << QByteArray("Z") << QByteArray("Z") << 100;
    QTest::newRow("M between A and Z") << QByteArray("A") << QByteArray("Z") << QByteArray("M") << 48;
    QTest::newRow("equal limits") << QByteArray("PEREZ") << QByteArray("PEREZ") << QByteArray("PEREZ") << 50;
    QTest::newRow("digits before letters") << QByteArray("0") << QByteArray("Z") << QByteArray("9") << 25;
    QTest::newRow("beyond the last") << QByteArray("B") << QByteArray("M") << QByteArray("ZORRO") << 100;
}

void TestStep::stringPercentile()
{
    QFETCH(QByteArray, low);
    QFETCH(QByteArray, high);
    QFETCH(QByteArray, value);
    QFETCH(int, percentile);
    fw::StepStringClass step;
    step.Init(fw::StepStringClass::LettersAndDigits);
    step.setLimit(low, high);
    QCOMPARE(step.getPercentile(value), percentile);
}

void TestStep::stringIgnoresCaseAndKeepsOrder()
{
    fw::StepStringClass step;
    step.Init(fw::StepStringClass::LettersAndDigits);
    step.setLimit("ABAD", "ZUBIRI");
    QCOMPARE(step.getPercentile(QByteArray("garcia")), step.getPercentile(QByteArray("GARCIA")));
    // The bytes F1 and D1 are the small and capital ñ in Latin-1. The literals are split after
    // them because a hex escape would otherwise swallow the E that follows.
    QCOMPARE(step.getPercentile(QByteArray("n\xf1"
                                           "ez")),
             step.getPercentile(QByteArray("N\xd1"
                                           "EZ")));
    const QList<QByteArray> names = {"ABAD",     "Baez",  "CASTRO", "diaz",    "Gomez", "lopez",
                                     "Martinez", "Perez", "ruiz",   "Sanchez", "Zubiri"};
    // Neighbouring names may share a percentile, so the check is only that it never falls. The
    // last name equals the upper limit but for case and must reach 100.
    int previous = 0;
    for (const QByteArray &n : names) {
        const int p = step.getPercentile(n);
        QVERIFY2(p >= previous, n.constData());
        previous = p;
    }
    QCOMPARE(previous, 100);
}

void TestStep::stringValueLandsAtItsPercentile()
{
    fw::StepStringClass step;
    step.Init(fw::StepStringClass::Letters);
    step.setLimit("AGUIRRE", "ZAPATA");
    // Both directions round, so a value made for p may read back as a neighbour of p, but no
    // further off than 1.
    for (int p = 1; p <= 100; ++p) {
        const QByteArray v = step.getValue(p);
        QVERIFY2(qAbs(step.getPercentile(v) - p) <= 1,
                 qPrintable(QStringLiteral("%1 %2").arg(p).arg(QString::fromLatin1(v))));
    }
    // Percentile 0 gives the lower limit itself, of which the step returns the first four
    // characters.
    QCOMPARE(step.getValue(0), QByteArray("AGUI"));
}

QTEST_MAIN(TestStep)
#include "tst_step.moc"
