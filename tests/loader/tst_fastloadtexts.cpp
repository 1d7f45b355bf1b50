// What the fast-load window says in words, from the check's and the load's
// counts: every count with its noun in the singular for one and the plural
// otherwise, the words that agree with it too ("1 línea, leída").

#include "loader/FastLoadTexts.h"

#include <QTest>

#include <bit>

// Checks three builders of Spanish status text, for the check's summary, the running load's
// progress and the skipped duplicates, against sentences written out in full. Each slot ending in
// _data fills a table of counts and the expected words; Qt Test runs it first, then calls the slot
// of the same name once per row, which fetches the columns by name. The inputs are filled in by
// hand, so neither a text file nor a window is needed.
class TestFastLoadTexts : public QObject {
    Q_OBJECT
private slots:
    void checkSummaryCountsInWords_data();
    void checkSummaryCountsInWords();
    void progressCountsInWords_data();
    void progressCountsInWords();
    void skippedCountsInWords_data();
    void skippedCountsInWords();
};

void TestFastLoadTexts::checkSummaryCountsInWords_data()
{
    // Column types must match the QFETCH types exactly, hence the LL suffix on each count: a plain
    // int in a long long column stops the test at run time.
    QTest::addColumn<long long>("lines");
    QTest::addColumn<long long>("records");
    QTest::addColumn<long long>("flagged");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("said");
    // Zero takes the plural for the lines read, but the flagged part turns to "Ninguna línea" and
    // ends in a full stop, where the other rows end in a colon.
    QTest::newRow("an empty file") << 0LL << 0LL << 0LL << true
                                   << "0 líneas, leídas como UTF-8. Ninguna línea con observaciones.";
    QTest::newRow("one line, flagged") << 1LL << 1LL << 1LL << true
                                       << "1 línea, leída como UTF-8. 1 línea con observaciones:";
    // Records are named in parentheses when they differ from the lines, as 3 against 1 here; equal
    // counts leave them out.
    QTest::newRow("one long line of three records")
        << 1LL << 3LL << 1LL << false << "1 línea (3 registros), leída como Windows-1252. 1 línea con observaciones:";
    QTest::newRow("two lines, one flagged")
        << 2LL << 2LL << 1LL << true << "2 líneas, leídas como UTF-8. 1 línea con observaciones:";
    QTest::newRow("a thousand lines, two flagged")
        << 1000LL << 1001LL << 2LL << true
        << "1.000 líneas (1.001 registros), leídas como UTF-8. 2 líneas con observaciones:";
}

void TestFastLoadTexts::checkSummaryCountsInWords()
{
    QFETCH(long long, lines);
    QFETCH(long long, records);
    QFETCH(long long, flagged);
    QFETCH(bool, utf8);
    QFETCH(QString, said);
    loader::CheckReport report;
    report.lines = lines;
    report.records = records;
    report.utf8 = utf8;
    report.tally.flaggedLines = flagged;
    // Both names mapped, so the summary says nothing of comparing them.
    const std::vector<loader::MapRow> map = {{1, 2, QStringLiteral("PEO:FIRSTNAME")},
                                             {2, 3, QStringLiteral("PEO:LASTNAME")}};
    QCOMPARE(loader::checkSummary(report, map), said);
}

void TestFastLoadTexts::progressCountsInWords_data()
{
    QTest::addColumn<long long>("done");
    QTest::addColumn<long long>("total");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("said");
    // 2 lines in 2.0 s make 1 line a second, so the 3 lines left need 3 s.
    QTest::newRow("one line a second") << 2LL << 5LL << 2.0 << "Líneas: 2 de 5 · 1 línea por segundo · faltan 3 s";
    // With done equal to total nothing remains, and the "faltan" part is left out.
    QTest::newRow("many lines a second") << 2000LL << 2000LL << 1.0
                                         << "Líneas: 2.000 de 2.000 · 2.000 líneas por segundo";
}

void TestFastLoadTexts::progressCountsInWords()
{
    QFETCH(long long, done);
    QFETCH(long long, total);
    QFETCH(double, seconds);
    QFETCH(QString, said);
    QCOMPARE(loader::loadProgressText(loader::LoadPhase::Loading, done, total, seconds), said);
}

void TestFastLoadTexts::skippedCountsInWords_data()
{
    QTest::addColumn<long long>("inTable");
    QTest::addColumn<long long>("repeated");
    QTest::addColumn<QString>("said");
    QTest::newRow("one in the table") << 1LL << 0LL << "Línea sin guardar por duplicada: 1 (ya está en la tabla).";
    QTest::newRow("one repeated") << 0LL << 1LL << "Línea sin guardar por duplicada: 1 (repetida en el archivo).";
    // The heading agrees with the sum, 1 + 1 = 2, while each reason agrees with its own count. A
    // single reason, as in the rows above, goes without its number.
    QTest::newRow("one of each")
        << 1LL << 1LL << "Líneas sin guardar por duplicadas: 2 (1 ya está en la tabla, 1 repetida en el archivo).";
    QTest::newRow("many of each") << 1200LL << 3LL
                                  << "Líneas sin guardar por duplicadas: 1.203 (1.200 ya están en la tabla, 3 "
                                     "repetidas en el archivo).";
}

void TestFastLoadTexts::skippedCountsInWords()
{
    QFETCH(long long, inTable);
    QFETCH(long long, repeated);
    QFETCH(QString, said);
    loader::LoadOutcome o;
    o.lines = 5000;
    // Keeps the outcome consistent: stored plus skipped equals the lines read. With 1200 and 3
    // skipped, 3797 records take identifiers 1 to 3797.
    o.records = 5000 - inTable - repeated;
    o.firstId = 1;
    o.lastId = o.records;
    o.skipped = inTable + repeated;
    // The tally is indexed by the position of the flag's bit, not by its value: a flag of 8 would
    // count at index 3.
    o.tally.count[std::size_t(std::countr_zero(unsigned(loader::InTable)))] = inTable;
    o.tally.count[std::size_t(std::countr_zero(unsigned(loader::RepeatedInFile)))] = repeated;
    o.flaggedWritten = true;
    const QString text = loader::loadResultText(o, QStringLiteral("gente.observadas.txt"));
    // The result text tells more than the duplicates, so the sentence is looked for inside it, and
    // a failure prints the whole text.
    QVERIFY2(text.contains(said), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestFastLoadTexts)
#include "tst_fastloadtexts.moc"
