// People found twice before they are loaded: a line whose first and last
// name, as the map would store them, are those of a person in PEO ("ya está
// en la tabla") or of an earlier line ("repetida en el archivo"), compared
// as the case-insensitive keys compare; and "Omitir duplicados", which
// leaves those lines out of the load, and says so. The table is written and
// read back through connections of the test's own.

#include "support/LoaderFixture.h"
#include "support/RunningFastLoad.h"

#include "loader/DuplicateNames.h"
#include "loader/FastLoadCheck.h"
#include "loader/FastLoadRun.h"
#include "loader/FastLoadTexts.h"
#include "loader/LineCheck.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace loader;
using Fields = std::vector<std::int16_t>;
// QFETCH can only carry a type Qt's metatype system knows, so the field maps of the data rows need
// this declaration.
Q_DECLARE_METATYPE(Fields)

namespace {

// Piece by piece, the field number each value goes to: the first to 2 (first name), the second to
// 3 (last name), the third to 4 (gender).
const Fields kNames = {2, 3, 4};

// The tallies keep one slot per kind, at the position of the kind's bit: a kind of value 8 is
// found at index 3.
int indexOf(LineKind kind)
{
    int index = 0;
    // Ends only for a value with exactly one bit set, so pass a single kind, never 0 or several
    // kinds joined with "|".
    while ((1u << index) != kind)
        ++index;
    return index;
}

QList<long long> firstLines(const KindTally &tally, LineKind kind)
{
    // Copied into a QList, the type of the data columns, so that QCOMPARE can compare the two
    // sides directly.
    const std::vector<long long> &lines = tally.first[std::size_t(indexOf(kind))];
    return QList<long long>(lines.begin(), lines.end());
}

long long count(const KindTally &tally, LineKind kind)
{
    return tally.count[std::size_t(indexOf(kind))];
}

// People in PEO, "first|last" each (Unicode text, kept as the records keep it).
void addNamed(Thread &t, const QStringList &people)
{
    drv::KeyedFile &file = t.Files.people;
    // The table is created only when there is none, so people written earlier by the same test
    // stay in it.
    if (file.open().code == drv::FileNotFound)
        file.create();
    file.open();
    std::int32_t id = 0;
    for (const QString &p : people) {
        const QStringList names = p.split(QLatin1Char('|'));
        t.PEO.ID = ++id + 100;
        // value() gives an empty string for a part that is not there, so "Ana" alone would be
        // stored with an empty last name.
        t.PEO.FIRSTNAME = names.value(0);
        t.PEO.LASTNAME = names.value(1);
        t.PEO.GENDER = "F";
        QVERIFY(file.add());
    }
    file.close();
    // add() took its values from this thread-wide record; it is emptied so that the last person
    // written does not linger in it for the code under test.
    t.PEO = PEO::RECORD();
}

QByteArray lines(const QStringList &lines)
{
    // Every line ends in a line break, the last one too: {"a", "b"} gives "a\nb\n". An empty list
    // gives an empty file, not a file of one empty line.
    return lines.isEmpty() ? QByteArray() : (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// The caller owns the names: the check fills them from the table, and the same object can then be
// asked whether it is still current, or be handed to another check or to load().
CheckReport check(const QString &path, TableNames &names, const Fields &fields = kNames)
{
    WorkProgress progress;
    return checkFile(path, ';', fields, progress, {}, &names);
}

// With no names handed over, skipping still works against the table, as
// skippedLinesAreNotStoredAndToldWhy shows; passing those of an earlier check() tests that they
// are reused only while current.
LoadOutcome load(const QString &path, bool skip, TableNames *names = nullptr, const Fields &fields = kNames)
{
    LoadRequest request;
    request.path = path;
    request.fields = fields;
    request.flaggedPath = flaggedLinesPath(path);
    request.skipDuplicates = skip;
    request.tableNames = names;
    LoadProgress progress;
    return runFastLoad(request, progress, {});
}

// A file that cannot be opened gives an empty list, so a comparison with expected lines fails
// instead of stopping here. Empty parts are dropped because the last line break would otherwise
// add one.
QStringList fileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// The first four tests only check files, the next three run the load directly, one of them with
// names a check read before, and the last goes through the window, where check, option and load
// have to work in sequence.
class TestDuplicates : public LoaderSuite {
    Q_OBJECT
public:
    TestDuplicates() : LoaderSuite(Map::Names) { }

private slots:
    void namesCompareAsTheKeysCompare_data();
    void namesCompareAsTheKeysCompare();
    void aLongFileIsTalliedAsOneThreadWouldTallyIt();
    void aMapWithoutBothNamesComparesNothing();
    void theTableIsReadAgainOnceItWasWritten();
    void skippedLinesAreNotStoredAndToldWhy();
    void withoutSkippingEveryLineIsStored();
    void aPersonAddedAfterTheCheckIsStillSkipped();
    void sameFileTwiceInTheWindowStoresNothingTheSecondTime();
};

// The last two columns are line numbers counted from 1, as the tally lists them. Each row expects
// both, so a line reported under the wrong kind fails twice.
void TestDuplicates::namesCompareAsTheKeysCompare_data()
{
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QList<long long>>("inTable");
    QTest::addColumn<QList<long long>>("repeated");
    using L = QList<long long>;
    const QStringList perez = {"Ana|Pérez"};
    // The two lines also equal each other, yet neither is expected as repeated: being in the table
    // takes precedence.
    QTest::newRow("letter case does not count") << perez << kNames << QStringList{"ANA;PÉREZ;F", "ana;pérez;M"}
                                                 << L{1, 2} << L{};
    QTest::newRow("an accent does") << perez << kNames << QStringList{"Ana;Perez;F"} << L{} << L{};
    QTest::newRow("ñ is Ñ and not n") << QStringList{"Iñigo|Muñoz"} << kNames
                                      << QStringList{"IÑIGO;MUÑOZ", "Inigo;Munoz"} << L{1} << L{};
    QTest::newRow("trailing blanks do not count, leading ones do")
        << perez << kNames << QStringList{"Ana   ;Pérez   ;F", " Ana;Pérez;F"} << L{1} << L{};
    // The table holds 30 letters and the line brings 34; cut to the 30 the field holds, both are
    // the same name.
    QTest::newRow("a name longer than its field is cut as the field would hold it")
        << QStringList{QString(30, QLatin1Char('x')) + "|Pérez"} << kNames
        << QStringList{QString(34, QLatin1Char('x')) + ";Pérez;F"} << L{1} << L{};
    QTest::newRow("first and last name swapped are someone else")
        << perez << kNames << QStringList{"Pérez;Ana;F"} << L{} << L{};
    // With the fields 4, 3, 2 the first piece is the gender, so "F;Pérez;Ana" is Ana Pérez, while
    // "F;Ana;Pérez" is a person with first name Pérez and last name Ana.
    QTest::newRow("the map's order places the names")
        << perez << Fields{4, 3, 2} << QStringList{"F;Pérez;Ana", "F;Ana;Pérez"} << L{1} << L{};
    QTest::newRow("an earlier line of the file, in any case")
        << QStringList{} << kNames << QStringList{"Eva;Ríos;F", "Sol;Paz;F", "EVA;RÍOS;M", "eva;ríos"} << L{}
        << L{3, 4};
    QTest::newRow("a person of the table is that, however often")
        << perez << kNames << QStringList{"Ana;Pérez", "Ana;Pérez"} << L{1, 2} << L{};
    QTest::newRow("a line that does not reach both names is not compared")
        << perez << kNames << QStringList{"Ana", "Ana", "Eva;Ríos", "Eva;Ríos"} << L{} << L{4};
    QTest::newRow("an empty first name is a name")
        << QStringList{} << kNames << QStringList{";Pérez;F", ";Pérez;M", "Ana;;F", "Ana;;M"} << L{} << L{2, 4};
    // A map made by another tool may name a field twice: the split writes the later piece over the earlier.
    QTest::newRow("a name the map gives twice is the one the record stores")
        << QStringList{"Eva|Pérez"} << Fields{2, 2, 3}
        << QStringList{"Ana;Eva;Pérez", "Eva;Ana;Pérez", "Eva;Pérez", "Rosa;Ana;Pérez"} << L{1} << L{4};
    QTest::newRow("empty lines are not compared")
        << QStringList{} << kNames << QStringList{"", "Eva;Ríos", ""} << L{} << L{};
}

void TestDuplicates::namesCompareAsTheKeysCompare()
{
    QFETCH(QStringList, table);
    QFETCH(Fields, fields);
    QFETCH(QStringList, file);
    QFETCH(QList<long long>, inTable);
    QFETCH(QList<long long>, repeated);
    addNamed(*m_t, table);
    writeFile(QStringLiteral("gente.txt"), lines(file));
    // New for each row, so no names read from another row's table can be found here.
    TableNames names;
    const CheckReport r = check(QStringLiteral("gente.txt"), names, fields);
    QVERIFY(r.namesCompared);
    QVERIFY(r.tableRead.ok());
    QCOMPARE(r.tablePeople, table.size());
    QCOMPARE(firstLines(r.tally, InTable), inTable);
    QCOMPARE(firstLines(r.tally, RepeatedInFile), repeated);
}

// Many batches of lines go from the reading thread to the comparing one:
// counts, first lines and lines of any kind are those of the file in order.
void TestDuplicates::aLongFileIsTalliedAsOneThreadWouldTallyIt()
{
    // Person 19999 is never named by the file, whose people stop at 7000; only person 5 may be
    // found in the table.
    addNamed(*m_t, {"Nombre 5|Apellido 5", "Nombre 19999|Apellido 19999"});
    QByteArray bytes;
    // Lines 1..7000 name people 1..7000, the rest name them again and
    // again; every 1000th line has one value more than the map takes.
    for (int i = 1; i <= 20000; ++i) {
        const int person = (i - 1) % 7000 + 1;
        bytes += QStringLiteral("Nombre %1;Apellido %1;F").arg(person).toUtf8();
        if (i % 1000 == 0)
            bytes += ";x";
        bytes += '\n';
    }
    // And one line of 300 characters whose first record names person 1 again.
    bytes += "Nombre 1;Apellido 1;F;" + QByteArray(278, 'y') + '\n';
    writeFile(QStringLiteral("largo.txt"), bytes);
    TableNames names;
    const CheckReport r = check(QStringLiteral("largo.txt"), names);
    QCOMPARE(r.lines, 20001);
    // Person 5 is on these three lines, and all three count as in the table, the later two
    // included.
    QCOMPARE(firstLines(r.tally, InTable), (QList<long long>{5, 7005, 14005}));
    // 13001 lines come after the first 7000; two of them, 7005 and 14005, name person 5 and belong
    // to the other kind, which leaves 12999.
    QCOMPARE(count(r.tally, RepeatedInFile), 20001 - 7000 - 2);
    // The list stops at ten lines while the count goes on; 7005 is absent because it is in the
    // table.
    QCOMPARE(firstLines(r.tally, RepeatedInFile),
             (QList<long long>{7001, 7002, 7003, 7004, 7006, 7007, 7008, 7009, 7010, 7011}));
    // The 20 lines at each thousand, plus the long line at the end.
    QCOMPARE(count(r.tally, MorePieces), 21);
    QCOMPARE(count(r.tally, LongLine), 1);
    // Lines 1..7000 are flagged only at 1000, 2000, ... 7000 and at 5.
    QCOMPARE(r.tally.flaggedLines, 8 + (20001 - 7000));
}

void TestDuplicates::aMapWithoutBothNamesComparesNothing()
{
    addNamed(*m_t, {"Ana|Pérez"});
    writeFile(QStringLiteral("gente.txt"), "Ana;Pérez;F\nAna;Pérez;F\n");
    TableNames names;
    // The map gives the first name and the gender but no last name, so the two equal lines, which
    // are also a person of the table, must come out under neither kind.
    const CheckReport r = check(QStringLiteral("gente.txt"), names, Fields{2, 4});
    QVERIFY(!r.namesCompared);
    QCOMPARE(count(r.tally, InTable) + count(r.tally, RepeatedInFile), 0);
    const std::vector<MapRow> map = {{1, 2, QStringLiteral("PEO:FIRSTNAME")}, {2, 4, QStringLiteral("PEO:GENDER")}};
    QVERIFY2(checkSummary(r, map).contains(QStringLiteral("El mapa no lleva el nombre y el apellido: las líneas no se "
                                                          "comparan con las personas de la tabla ni entre sí.")),
             qPrintable(checkSummary(r, map)));
    const CheckReport plain = check(QStringLiteral("gente.txt"), names, Fields{3, 2, 0});
    QVERIFY(plain.namesCompared);
    QCOMPARE(count(plain.tally, RepeatedInFile), 1);
}

void TestDuplicates::theTableIsReadAgainOnceItWasWritten()
{
    addNamed(*m_t, {"Ana|Pérez"});
    writeFile(QStringLiteral("gente.txt"), "Ana;Pérez;F\nEva;Ríos;F\n");
    TableNames names;
    QCOMPARE(check(QStringLiteral("gente.txt"), names).tablePeople, 1);
    QVERIFY(names.unchanged());
    // Another program writes to the table: the next check reads it again.
    rawQuery(QStringLiteral("PEO.db"),
             QStringLiteral("INSERT INTO PEO(ID, FIRSTNAME, LASTNAME, GENDER) VALUES (7, 'Eva', 'Ríos', 'F')"));
    // The insert went through a connection other than the one that read the names, and it still
    // has to be noticed.
    QVERIFY(!names.unchanged());
    const CheckReport r = check(QStringLiteral("gente.txt"), names);
    QCOMPARE(r.tablePeople, 2);
    QCOMPARE(firstLines(r.tally, InTable), (QList<long long>{1, 2}));
}

void TestDuplicates::skippedLinesAreNotStoredAndToldWhy()
{
    // A person numbered below those of addNamed(), so the table has identifiers 4 and 101 and the
    // load has to go on from the highest.
    addPeopleWithIds(*m_t, {4});
    addNamed(*m_t, {"Ana|Pérez"});
    // Line 3 repeats line 2; line 4, short, keeps the gender line 3 left.
    writeFile(QStringLiteral("gente.txt"), lines({"ANA;PÉREZ;M", "Eva;Ríos;F", "Eva;Ríos;X", "Sol;Paz"}));
    const LoadOutcome o = load(QStringLiteral("gente.txt"), true);
    QCOMPARE(o.end, LoadEnd::Done);
    QCOMPARE(o.records, 2);
    QCOMPARE(o.skipped, 2);
    QCOMPARE(o.firstId, 102);
    QCOMPARE(o.lastId, 103);
    QCOMPARE(storedPeople(), (QStringList{"4|Nombre 4|Apellido|F", "101|Ana|Pérez|F", "102|Eva|Ríos|F",
                                          "103|Sol|Paz|X"}));
    const QString flagged = flaggedLinesPath(QStringLiteral("gente.txt"));
    // The first line of the flagged file is passed over; the entries for the lines start after it.
    QCOMPARE(fileLines(flagged).mid(1),
             (QStringList{
                 "línea 1: Persona que ya está en la tabla: el mismo nombre y apellido (no se guardó): ANA;PÉREZ;M",
                 "línea 3: Persona repetida en el archivo: el mismo nombre y apellido que una línea anterior (no se "
                 "guardó): Eva;Ríos;X",
                 "línea 4: Menos valores que filas del mapa: los campos sin valor conservan los de la línea anterior: "
                 "Sol;Paz",
             }));
    // The same file again: nothing is left to store.
    const LoadOutcome again = load(QStringLiteral("gente.txt"), true);
    QCOMPARE(again.end, LoadEnd::Done);
    QCOMPARE(again.records, 0);
    QCOMPARE(again.skipped, 4);
    QCOMPARE(storedPeople().size(), 4);
}

void TestDuplicates::withoutSkippingEveryLineIsStored()
{
    addNamed(*m_t, {"Ana|Pérez"});
    writeFile(QStringLiteral("gente.txt"), lines({"Ana;Pérez;M", "Ana;Pérez;M"}));
    const LoadOutcome o = load(QStringLiteral("gente.txt"), false);
    QCOMPARE(o.records, 2);
    QCOMPARE(o.skipped, 0);
    // Both lines are added as new people beside the existing Ana, whose record keeps its gender F.
    QCOMPARE(storedPeople(), (QStringList{"101|Ana|Pérez|F", "102|Ana|Pérez|M", "103|Ana|Pérez|M"}));
}

// The names the window read for its check are used by the load only while
// the table has not been written since; here another program wrote to it.
void TestDuplicates::aPersonAddedAfterTheCheckIsStillSkipped()
{
    addNamed(*m_t, {"Ana|Pérez"});
    writeFile(QStringLiteral("gente.txt"), lines({"Ana;Pérez;F", "Eva;Ríos;F", "Sol;Paz;F"}));
    TableNames names;
    QCOMPARE(count(check(QStringLiteral("gente.txt"), names).tally, InTable), 1);
    rawQuery(QStringLiteral("PEO.db"),
             QStringLiteral("INSERT INTO PEO(ID, FIRSTNAME, LASTNAME, GENDER) VALUES (200, 'EVA', 'RÍOS', 'M')"));
    // The names still say that only Ana is in the table. Trusting them would store Eva a second
    // time, so the load has to notice the write and read the table again.
    const LoadOutcome o = load(QStringLiteral("gente.txt"), true, &names);
    QCOMPARE(o.records, 1);
    QCOMPARE(o.skipped, 2);
    // Sol gets 201, one more than the highest identifier, which the other program wrote.
    QCOMPARE(storedPeople(), (QStringList{"101|Ana|Pérez|F", "200|EVA|RÍOS|M", "201|Sol|Paz|F"}));
}

void TestDuplicates::sameFileTwiceInTheWindowStoresNothingTheSecondTime()
{
    writeFile(QStringLiteral("gente.txt"), lines({"Ana;Pérez;F", "Eva;Ríos;F", "ana;PÉREZ;M"}));
    RunningFastLoad w(*m_t);
    auto *skip = w.control<QCheckBox>("?LOC:OMITIR");
    QVERIFY(skip);
    QVERIFY(w.check(QStringLiteral("gente.txt")));
    QVERIFY(skip->isEnabled());
    w.load();
    QVERIFY(w.loaded());
    QVERIFY2(w.text("?RESULTADO").startsWith(QStringLiteral("Carga terminada. Líneas leídas: 3. Registros guardados: 3")),
             qPrintable(w.text("?RESULTADO")));
    // Loading it again asks for a new check, which finds every line in the table.
    QVERIFY(!w.control<QPushButton>("?BCARGAR")->isEnabled());
    QVERIFY(w.recheck());
    QVERIFY2(w.text("?RESUMEN").contains(QStringLiteral("comparados con los de las 3 personas de la tabla")),
             qPrintable(w.text("?RESUMEN")));
    QCOMPARE(w.kinds(), (QStringList{"Persona que ya está en la tabla: el mismo nombre y apellido|3|1, 2, 3"}));
    // A check box reacts only over its box and label, so the click goes near the left edge instead
    // of the middle of a widget that may be wider.
    QTest::mouseClick(skip, Qt::LeftButton, {}, QPoint(4, skip->height() / 2));
    QVERIFY(skip->isChecked());
    w.load();
    QVERIFY(w.loaded());
    const QString said = w.text("?RESULTADO");
    // Compared only up to "Tiempo: ", since the time taken differs from run to run.
    QVERIFY2(said.startsWith(QStringLiteral("Carga terminada. Líneas leídas: 3. Registros guardados: 0. Líneas sin "
                                            "guardar por duplicadas: 3 (ya están en la tabla). Tiempo: ")),
             qPrintable(said));
    QCOMPARE(storedPeople().size(), 3);
}

QTEST_MAIN(TestDuplicates)
#include "tst_duplicates.moc"
