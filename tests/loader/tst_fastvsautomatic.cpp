// The fast load stores what the loader's automatic run stores: one file
// loaded both ways, into two folders with the same field map and the same
// people, a record form per line through the loader window in one and the
// fast-load window in the other, and the tables compared row by row. Every
// row of the table below is a shape of line the split treats specially.

#include "support/LoaderFixture.h"
#include "support/RunningFastLoad.h"

#include "core/Globals.h"

#include <QTest>

using MapRows = std::vector<FieldMapRow>;
using Ids = std::vector<int>;
// The data table moves its columns by Qt metatype, so both vector types are declared before
// addColumn and QFETCH name them.
Q_DECLARE_METATYPE(MapRows)
Q_DECLARE_METATYPE(Ids)

namespace {

// Each row gives the table, the order of the piece in the line, the number of the field it fills
// and the field's name. Field 1 is PEO:ID, so the pieces of "Ana;Perez;F" go to fields 2, 3 and 4.
const MapRows kNames = {{"PEO", 1, 2, "PEO:FIRSTNAME"}, {"PEO", 2, 3, "PEO:LASTNAME"}, {"PEO", 3, 4, "PEO:GENDER"}};

// The length is taken up to the first NUL, so a line with NUL bytes inside has to be built with
// QByteArray and an explicit length instead.
QByteArray utf8(const char *text)
{
    return QByteArray(text);
}

// The current folder as both loads find it: the map, the people stored
// before, the file as "gente.txt", no file chosen yet; and a thread to load it.
std::unique_ptr<Thread> folderBeforeTheLoad(const QByteArray &bytes, const MapRows &map, const Ids &before)
{
    // This is a global and outlives a load; emptied here, the second load does not start from a
    // name the first one left.
    GLO::ARCTMP = "";
    std::unique_ptr<Thread> t = newThread();
    addFieldMap(*t, map);
    addPeopleWithIds(*t, before);
    // The name is relative, so the caller's ScratchDir has to exist before this function is
    // called.
    writeFile(QStringLiteral("gente.txt"), bytes);
    return t;
}

} // namespace

class TestFastVsAutomatic : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initServices();
        // Each load opens and closes its own window; without this, closing the last one would ask
        // the application to quit in the middle of the table.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    void sameTableBothWays_data();
    void sameTableBothWays();

private:
    // The folder's table after the file is loaded one way, on a thread of its own.
    QStringList loadedAutomatically(const QByteArray &bytes, const MapRows &map, const QString &separator,
                                    const Ids &before);
    QStringList loadedFast(const QByteArray &bytes, const MapRows &map, const QString &separator, const Ids &before);
};

void TestFastVsAutomatic::sameTableBothWays_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<MapRows>("map");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<Ids>("before");
    const QString semicolon = QStringLiteral(";");
    QTest::newRow("one piece per map row") << utf8("Ana;Perez;F\nEva;Rios;M\n") << kNames << semicolon << Ids{};
    // The second line has one piece for three map rows, so it should be stored as Eva, Perez, F,
    // the last two taken from Ana's line.
    QTest::newRow("short lines keep the line before's values")
        << utf8("Ana;Perez;F\nEva\nLuis;Gil\n;\n") << kNames << semicolon << Ids{};
    QTest::newRow("pieces beyond the map are ignored")
        << utf8("Ana;Perez;F;x;y\nEva;Rios;M;;\n") << kNames << semicolon << Ids{};
    QTest::newRow("empty and blank lines repeat the record before")
        << utf8("Ana;Perez;F\n\n   \nEva;Rios;M\n") << kNames << semicolon << Ids{};
    QTest::newRow("an empty first line stores the blank record")
        << utf8("\nAna;Perez;F\n") << kNames << semicolon << Ids{};
    QTest::newRow("blanks inside and around pieces")
        << utf8("  Ana ; Perez ;F  \n ; ;\n") << kNames << semicolon << Ids{};
    QTest::newRow("pieces cut to their fields")
        << utf8("Maximiliano Alejandro Federico Guillermo;Perez;Femenino\n") << kNames << semicolon << Ids{};
    QTest::newRow("a line longer than a record is several")
        << QByteArray("Ana;" + QByteArray(300, 'x') + ";F\nEva;Rios;M\n") << kNames << semicolon << Ids{};
    QTest::newRow("accented letters in UTF-8")
        << utf8("José;Muñoz;F\nÁngel;Peña Ibáñez;M\n") << kNames << semicolon << Ids{};
    // The literal is broken after \xF1 because a hex escape takes in every hex digit that follows:
    // the "a" of the name would otherwise be read as part of the escape.
    QTest::newRow("a Windows-1252 file") << QByteArray("Jos\xE9;Mu\xF1oz;F\n\xC1ngel;Pe\xF1"
                                                       "a;M\n")
                                         << kNames << semicolon << Ids{};
    // \xC3 opens a two-byte UTF-8 sequence, but the byte after it is the separator. A decoder that
    // swallowed both would lose a piece.
    QTest::newRow("invalid UTF-8 taken byte by byte")
        << QByteArray("Jos\xC3;P\xE9rez;F\n") << kNames << semicolon << Ids{};
    // The 22 counts every byte written, the final \0 included and the literal's own terminator
    // left out, so the last line is a single NUL without a break.
    QTest::newRow("NUL bytes, tabs and other binary bytes, a last line of a NUL")
        << QByteArray("An\0a;Pe\trez;F\n\x01\x02;\x7F;\x80\n\0", 22) << kNames << semicolon << Ids{};
    QTest::newRow("CR LF, a lone CR, no break at the end")
        << utf8("Ana;Perez;F\r\nEva;Rios;M\rLuis;Gil;M") << kNames << semicolon << Ids{};
    // Order 2 points to field 0 and order 4 to field 9, which the people table lacks. X, Y and Z
    // are dropped, while Perez and F still reach fields 3 and 4.
    QTest::newRow("rows of field 0 and of no field drop their pieces")
        << utf8("Ana;X;Perez;Y;F\nEva;Z\n")
        << MapRows{{"PEO", 1, 2, ""}, {"PEO", 2, 0, ""}, {"PEO", 3, 3, ""}, {"PEO", 4, 9, ""}, {"PEO", 5, 4, ""}}
        << semicolon << Ids{};
    // The orders are 5, 7 and 9 for pieces 1, 2 and 3. PEOX begins with the letters of PEO, so
    // matching the table name by its beginning would let in a row that is not of this map.
    QTest::newRow("gaps in the orders, rows of other tables around")
        << utf8("Ana;Perez;F\n")
        << MapRows{{"AAA", 1, 4, ""}, {"PEO", 5, 2, ""}, {"PEO", 7, 3, ""}, {"PEO", 9, 4, ""}, {"PEOX", 1, 2, ""}}
        << semicolon << Ids{};
    QTest::newRow("identifiers of the file are not kept")
        << utf8("77;Ana;Perez\nx;Eva;Rios\n\n")
        << MapRows{{"PEO", 1, 1, "PEO:ID"}, {"PEO", 2, 2, "PEO:FIRSTNAME"}, {"PEO", 3, 3, "PEO:LASTNAME"}} << semicolon
        << Ids{};
    // The highest number is listed first, so that going on after the highest (10), after the last
    // one listed (4) and after the count (3) give different results.
    QTest::newRow("numbers go on after the people there")
        << utf8("Ana;Perez;F\nEva;Rios;M\n") << kNames << semicolon << Ids{9, 3};
    QTest::newRow("another separator") << utf8("Ana:Perez:F\nAna;Perez;F\n") << kNames << QStringLiteral(":") << Ids{};
    QTest::newRow("an empty map stores the record as it stands")
        << utf8("Ana;Perez;F\nEva;Rios;M\n") << MapRows{} << semicolon << Ids{};
}

void TestFastVsAutomatic::sameTableBothWays()
{
    QFETCH(QByteArray, bytes);
    QFETCH(MapRows, map);
    QFETCH(QString, separator);
    QFETCH(Ids, before);
    const QStringList automatic = loadedAutomatically(bytes, map, separator, before);
    const QStringList fast = loadedFast(bytes, map, separator, before);
    // Two empty lists would compare equal, so a pair of loads that stored nothing is refused
    // before the comparison.
    QVERIFY(!automatic.isEmpty());
    QCOMPARE(fast, automatic);
}

// The checks of QTest return no value and cannot be used in a function that returns a list, so a
// failure comes back as a one-line list in angle brackets. The texts differ from those of
// loadedFast, so two failed loads do not compare equal.
QStringList TestFastVsAutomatic::loadedAutomatically(const QByteArray &bytes, const MapRows &map,
                                                     const QString &separator, const Ids &before)
{
    // Declared first and so destroyed last: the thread is gone before its folder is.
    ScratchDir folder;
    std::unique_ptr<Thread> t = folderBeforeTheLoad(bytes, map, before);
    BoxScript boxes;
    {
        RunningLoader loader(*t);
        loader.choose("?LOC:SEPARADOR", separator);
        loader.choose("?GLO:OPERACION", QStringLiteral("A"));
        loader.setFileName(QStringLiteral("gente.txt"));
        loader.press("?BPROCESAR");
        if (!QTest::qWaitFor([&] { return boxes.texts().contains(QStringLiteral("Proceso terminado")); }, 30000))
            return {QStringLiteral("<the automatic run did not end>")};
    }
    // The only box allowed is the closing "Proceso terminado"; the loader's window is already
    // destroyed here, so a message shown while it closed counts too.
    if (boxes.shown().size() != 1)
        return {QStringLiteral("<the automatic run said more: %1>").arg(boxes.texts().join(QLatin1Char('/')))};
    return storedPeople();
}

QStringList TestFastVsAutomatic::loadedFast(const QByteArray &bytes, const MapRows &map, const QString &separator,
                                            const Ids &before)
{
    ScratchDir folder;
    std::unique_ptr<Thread> t = folderBeforeTheLoad(bytes, map, before);
    BoxScript boxes;
    RunningFastLoad w(*t);
    w.choose("?LOC:SEPARADOR", separator);
    // The file is checked first and loaded only after the check has ended. Unlike the automatic
    // run, this window reports its end in ?RESULTADO, so no box at all is expected further down.
    if (!w.check(QStringLiteral("gente.txt")))
        return {QStringLiteral("<the check did not end>")};
    w.load();
    if (!w.loaded() || !w.text("?RESULTADO").startsWith(QStringLiteral("Carga terminada.")))
        return {QStringLiteral("<the fast load said: %1>").arg(w.text("?RESULTADO"))};
    if (!boxes.shown().isEmpty())
        return {QStringLiteral("<the fast load showed: %1>").arg(boxes.texts().join(QLatin1Char('/')))};
    return storedPeople();
}

QTEST_MAIN(TestFastVsAutomatic)
#include "tst_fastvsautomatic.moc"
