// The record layouts and reflection by field number, as the loader uses them
// to hand the pieces of a line to the fields of the people record.
#include "core/Dictionary.h"
#include "core/Records.h"
#include "platform/framework/files/FieldRef.h"

#include <QTest>

#include <cstring>

// Registers the pointer with Qt's metatype system, so a data row can carry a table's address and
// QFETCH can read it back.
Q_DECLARE_METATYPE(const drv::TableDef *)

class TestDictionary : public QObject {
    Q_OBJECT

private slots:
    void layoutsAreGapless_data();
    void layoutsAreGapless();
    void reflectionByNumber();
    void assignmentConvertsToTheFieldsType_data();
    void assignmentConvertsToTheFieldsType();
    void cstringKeepsItsTerminator();
};

void TestDictionary::layoutsAreGapless_data()
{
    QTest::addColumn<const drv::TableDef *>("table");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("people") << &Dct::people() << 65
                            << QStringList{"PEO:ID", "PEO:FIRSTNAME", "PEO:LASTNAME", "PEO:GENDER"};
    QTest::newRow("A_PEOPLE") << &Dct::A_PEOPLE() << 65
                              << QStringList{"A_PEO:ID", "A_PEO:FIRSTNAME", "A_PEO:LASTNAME", "A_PEO:GENDER"};
    QTest::newRow("IDCAMPOS") << &Dct::IDCAMPOS() << 44
                              << QStringList{"IDCAMPOS:TABLA", "IDCAMPOS:IDCAMPO", "IDCAMPOS:CAMPO", "IDCAMPOS:ORDEN"};
    QTest::newRow("MENUS") << &Dct::MENUS() << 208
                           << QStringList{"MENUS:IDMENU", "MENUS:DESCRIPCION", "MENUS:EQUIVALENTE", "MENUS:USE"};
    QTest::newRow("USUSU") << &Dct::USUSU() << 82 << QStringList{"USUSU:USUARIO", "USUSU:PASSWORD"};
    QTest::newRow("USXMN") << &Dct::USXMN() << 153 << QStringList{"USXMN:USUARIO", "USXMN:IDMENU", "USXMN:ACCION"};
}

// Adds up the field sizes in number order and requires each offset to equal the sum so far. For
// people the sizes are 4, 30, 30 and 1, so the offsets must be 0, 4, 34 and 64 and the total 65.
void TestDictionary::layoutsAreGapless()
{
    QFETCH(const drv::TableDef *, table);
    QFETCH(int, size);
    QFETCH(QStringList, labels);
    QCOMPARE(table->recordSize, size);
    // A failed comparison returns from the test, so the loop below can't index past the labels.
    QCOMPARE(fw::howManyFields(*table), int(labels.size()));
    int offset = 0;
    for (int n = 1; n <= fw::howManyFields(*table); ++n) {
        // Field numbers start at 1, while labels and fields are indexed from 0.
        QCOMPARE(fw::whoField(*table, n), labels[n - 1]);
        QCOMPARE(table->fields[n - 1].offset, offset);
        offset += table->fields[n - 1].size;
    }
    QCOMPARE(offset, size);
}

void TestDictionary::reflectionByNumber()
{
    PEO::RECORD r;
    // The people record has fields 1 to 4. The numbers just outside that range give a reference
    // that tests false, and an empty name.
    QVERIFY(!fw::whatField(&r, Dct::people(), 0));
    QVERIFY(!fw::whatField(&r, Dct::people(), 5));
    QVERIFY(fw::whoField(Dct::people(), 5).isEmpty());
    fw::whatField(&r, Dct::people(), 3).assign(QByteArray("Perez"));
    QCOMPARE(r.LASTNAME.text(), QStringLiteral("Perez"));
    fw::whatField(&r, Dct::people(), 1).assign(QByteArray("12"));
    QCOMPARE(r.ID, 12);
}

void TestDictionary::assignmentConvertsToTheFieldsType_data()
{
    QTest::addColumn<int>("field"); // of the people record
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("image"); // the field's bytes afterwards

    // Copies the integer's bytes in the machine's own order, the way the record holds them.
    auto longBytes = [](std::int32_t v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    QTest::newRow("number") << 1 << QByteArray("42") << longBytes(42);
    QTest::newRow("number with blanks") << 1 << QByteArray("  -7 ") << longBytes(-7);
    // Conversion takes the leading digits and stops at the first letter; without leading digits
    // the result is 0, as the next row shows.
    QTest::newRow("digits then letters") << 1 << QByteArray("12ab") << longBytes(12);
    QTest::newRow("not a number") << 1 << QByteArray("Ana") << longBytes(0);
    QTest::newRow("empty number") << 1 << QByteArray() << longBytes(0);
    QTest::newRow("text padded") << 2 << QByteArray("Ana") << QByteArray("Ana") + QByteArray(27, ' ');
    QTest::newRow("text cut at its width") << 4 << QByteArray("Femenino") << QByteArray("F");
    QTest::newRow("text with leading blanks kept")
        << 2 << QByteArray(" Ana") << QByteArray(" Ana") + QByteArray(26, ' ');
    QTest::newRow("Windows-1252 letters as they are")
        << 3 << QByteArray("Mu\xF1oz") << QByteArray("Mu\xF1oz") + QByteArray(25, ' ');
}

void TestDictionary::assignmentConvertsToTheFieldsType()
{
    QFETCH(int, field);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, image);
    PEO::RECORD r;
    // Fills the record with 'x' first, so a byte that assign leaves unwritten, such as missing
    // padding, shows up in the comparison.
    std::memset(static_cast<void *>(&r), 'x', sizeof r);
    fw::FieldRef ref = fw::whatField(&r, Dct::people(), field);
    ref.assign(value);
    // Compares the full width of the field rather than just the text, so padding and cutting are
    // both checked.
    QCOMPARE(QByteArray(ref.data(), ref.def()->size), image);
}

void TestDictionary::cstringKeepsItsTerminator()
{
    USXMN::RECORD r;
    fw::FieldRef action = fw::whatField(&r, Dct::USXMN(), 3);
    // Field 3 is ACCION. Of the 40 letters 20 are kept, and the byte at index 20 must stay zero to
    // end the string.
    action.assign(QByteArray(40, 'H'));
    QCOMPARE(action.text(), QByteArray(20, 'H'));
    QCOMPARE(r.ACCION.data[20], '\0');
    // Writing 7 letters over 20 must not let the 13 old ones show behind the new value.
    action.assign(QByteArray("Mostrar"));
    QCOMPARE(r.ACCION.bytes(), QByteArray("Mostrar"));
}

QTEST_GUILESS_MAIN(TestDictionary)
#include "tst_dictionary.moc"
