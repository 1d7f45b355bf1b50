// The loader's split over real field-map rows in a scratch directory: which
// rows the walk reads, in which order, and what the people record holds after.
#include "common/Fixture.h"

#include "core/TableManagers.h"
#include "loader/AsignarValores.h"

#include <QTest>

namespace {

// One row of the map: the piece at this order within the table's rows goes to this field of the
// people record, where 1 is the identifier, 2 the first name, 3 the last name and 4 the gender.
struct MapRow {
    const char *table;
    int order;
    int field;
};

} // namespace

// Lets lists of MapRow travel as a column of test data. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(MapRow)

class tst_AsignarValores : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initServices(); }
    void init();
    void cleanup();

    void walksTheRowsOfOneTable_data();
    void walksTheRowsOfOneTable();
    void leavesTheMapBufferAsItWas();

private:
    void addRows(const QList<MapRow> &rows);

    std::unique_ptr<ScratchDir> m_cwd;
    std::unique_ptr<Thread> m_t;
};

void tst_AsignarValores::init()
{
    m_cwd = std::make_unique<ScratchDir>();
    m_t = newThread();
    // Known values in every field, so that one the split leaves alone can be told from one it has
    // assigned.
    m_t->PEO.ID = 7;
    m_t->PEO.FIRSTNAME = "Viejo";
    m_t->PEO.LASTNAME = "Anterior";
    m_t->PEO.GENDER = "X";
}

void tst_AsignarValores::cleanup()
{
    m_t.reset();
    m_cwd.reset();
}

void tst_AsignarValores::addRows(const QList<MapRow> &rows)
{
    m_t->Relate.IDCAMPOS->open();
    for (const MapRow &r : rows) {
        // Each row starts from a blank record, so nothing of the row before is stored with it.
        m_t->IDCAMPOS = IDCAMPOS::RECORD{};
        m_t->IDCAMPOS.TABLA = r.table;
        m_t->IDCAMPOS.ORDEN = std::int16_t(r.order);
        m_t->IDCAMPOS.IDCAMPO = std::int16_t(r.field);
        QCOMPARE(m_t->Access.IDCAMPOS->insert(), fw::Benign);
    }
    // The split opens the map itself; the loader holds it open meanwhile.
    m_t->Relate.IDCAMPOS->close();
}

void tst_AsignarValores::walksTheRowsOfOneTable_data()
{
    QTest::addColumn<QList<MapRow>>("map");
    QTest::addColumn<QByteArray>("tabla");
    // The record is not reset between the lines, so a later line can show what an earlier one
    // left.
    QTest::addColumn<QList<QByteArray>>("lines"); // split in turn, into one buffer
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("last");
    QTest::addColumn<QByteArray>("gender");

    const QList<MapRow> plain{{"PEO", 1, 2}, {"PEO", 2, 3}, {"PEO", 3, 4}};

    // Each neighbour maps a field that a wrong walk would overwrite.
    QTest::newRow("names sorting before and after, and in lower case, are never read")
        << QList<MapRow>{{"AAA", 1, 4},  {"PEO", 1, 2}, {"PEO", 2, 3}, {"PEO", 3, 4},
                         {"PEO1", 1, 1}, {"PEP", 1, 1}, {"peo", 1, 1}}
        << QByteArray("PEO") << QList<QByteArray>{"Ana;Perez;F;99;98"} << 7 << QByteArray("Ana") << QByteArray("Perez")
        << QByteArray("F");
    // The order values only rank the rows: 5, 7 and 9 take the first, second and third piece, so
    // "Ana" goes to field 2, "Perez" to 3 and "F" to 4.
    QTest::newRow("orders with gaps, stored out of order")
        << QList<MapRow>{{"PEO", 9, 4}, {"PEO", 5, 2}, {"PEO", 7, 3}} << QByteArray("PEO")
        << QList<QByteArray>{"Ana;Perez;F"} << 7 << QByteArray("Ana") << QByteArray("Perez") << QByteArray("F");
    // The dropped piece still uses up its place, so "Perez" reaches field 3. The gender "X"
    // expected here is the one init() set, not the piece "X" of the line.
    QTest::newRow("a row naming field 0 drops its piece only")
        << QList<MapRow>{{"PEO", 1, 2}, {"PEO", 2, 0}, {"PEO", 3, 3}} << QByteArray("PEO")
        << QList<QByteArray>{"Ana;X;Perez"} << 7 << QByteArray("Ana") << QByteArray("Perez") << QByteArray("X");
    // "Ana" belongs to the row with field 9 and goes nowhere, so the first name stays "Viejo",
    // while the second piece is still assigned.
    QTest::newRow("a row naming field 9 drops its piece only")
        << QList<MapRow>{{"PEO", 1, 9}, {"PEO", 2, 3}} << QByteArray("PEO") << QList<QByteArray>{"Ana;Perez"} << 7
        << QByteArray("Viejo") << QByteArray("Perez") << QByteArray("X");
    QTest::newRow("no rows for the table: nothing assigned")
        << QList<MapRow>{{"AAA", 1, 2}, {"ZZZ", 1, 3}} << QByteArray("PEO") << QList<QByteArray>{"Ana;Perez;F"} << 7
        << QByteArray("Viejo") << QByteArray("Anterior") << QByteArray("X");
    QTest::newRow("an empty map") << QList<MapRow>{} << QByteArray("PEO") << QList<QByteArray>{"Ana;Perez;F"} << 7
                                  << QByteArray("Viejo") << QByteArray("Anterior") << QByteArray("X");
    // "Eva;Ruiz" has no third piece, so the gender stays the "F" of the line before and is neither
    // blanked nor set back to "X".
    QTest::newRow("a short line after a full one keeps the gender it left")
        << plain << QByteArray("PEO") << QList<QByteArray>{"Ana;Perez;F", "Eva;Ruiz"} << 7 << QByteArray("Eva")
        << QByteArray("Ruiz") << QByteArray("F");
    QTest::newRow("a line of blanks assigns nothing")
        << plain << QByteArray("PEO") << QList<QByteArray>{"Ana;Perez;F", "      "} << 7 << QByteArray("Ana")
        << QByteArray("Perez") << QByteArray("F");
    QTest::newRow("trailing blanks of the table name do not count")
        << plain << QByteArray("PEO   ") << QList<QByteArray>{"Ana;Perez;F"} << 7 << QByteArray("Ana")
        << QByteArray("Perez") << QByteArray("F");
    // "Perez" goes to field 3 and "31" to field 1, the identifier. "Ana" has no third row to take
    // it, and the "PEO" row is not used, so the first name stays "Viejo".
    QTest::newRow("another table name takes its own rows into the people record")
        << QList<MapRow>{{"CLI", 1, 3}, {"CLI", 2, 1}, {"PEO", 1, 2}} << QByteArray("CLI")
        << QList<QByteArray>{"Perez;31;Ana"} << 31 << QByteArray("Viejo") << QByteArray("Perez") << QByteArray("X");
}

void tst_AsignarValores::walksTheRowsOfOneTable()
{
    QFETCH(QList<MapRow>, map);
    QFETCH(QByteArray, tabla);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(int, id);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, last);
    QFETCH(QByteArray, gender);

    addRows(map);
    BoxScript boxes;
    for (const QByteArray &line : lines)
        ASIGNARVALORES(*m_t, line, ';', tabla);

    QCOMPARE(m_t->PEO.ID, id);
    // Text fields are filled up with blanks, so they are trimmed before the comparison.
    QCOMPARE(m_t->PEO.FIRSTNAME.trimmed(), first);
    QCOMPARE(m_t->PEO.LASTNAME.trimmed(), last);
    QCOMPARE(m_t->PEO.GENDER.trimmed(), gender);
    // None of the cases may bring up a message box, not even those that drop a piece.
    QCOMPARE(boxes.captions(), QStringList{});
}

// The loader's map list and its forms keep the highlighted row in the same buffer.
void tst_AsignarValores::leavesTheMapBufferAsItWas()
{
    addRows({{"PEO", 1, 2}, {"PEO", 2, 3}});
    // The buffer gets a row that is not in the map, so a split that left the last row it read
    // behind would show as a difference.
    m_t->IDCAMPOS = IDCAMPOS::RECORD{};
    m_t->IDCAMPOS.TABLA = "XYZ";
    m_t->IDCAMPOS.ORDEN = 4;
    m_t->IDCAMPOS.IDCAMPO = 1;
    m_t->IDCAMPOS.CAMPO = "PEO:ID";
    const QByteArray before = m_t->Access.IDCAMPOS->saveBuffer();

    ASIGNARVALORES(*m_t, "Ana;Perez", ';', "PEO");

    // Proves that the split did walk the map; without this, a split that read nothing would pass
    // the comparison of the buffers.
    QCOMPARE(m_t->PEO.LASTNAME.trimmed(), QByteArray("Perez"));
    QCOMPARE(m_t->Access.IDCAMPOS->saveBuffer(), before);
}

QTEST_MAIN(tst_AsignarValores)
#include "tst_asignarvalores.moc"
