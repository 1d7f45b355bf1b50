// Last names in the order of a case-insensitive key: letters as a Spanish
// reader orders them, equality exactly that of the upper case, and a file
// whose index was built under the earlier byte order found altered and
// rebuilt.

#include "platform/drivers/KeyedFile.h"
#include "platform/drivers/sqlite/KeyedSql.h"
#include "platform/drivers/sqlite/W1252Collation.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Cp1252NoCase.h"
#include "platform/support/DriverFixture.h"

#include <QTest>

#include <memory>
#include <string>
#include <string_view>

using namespace drv;

namespace {

QString lastName(const QByteArray &record)
{
    return cp1252::toQString(fieldBytes(record, Field(People(), "LASTNAME"))).trimmed();
}

int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

class TestCollation : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchDir> m_dir;

    void fill(const QStringList &names)
    {
        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.create());
        VERIFY_OK(file.open());
        VERIFY_OK(session.begin({&file}, 1000));
        for (int i = 0; i < names.size(); ++i) {
            load(record, Person(i + 1, cp1252::fromQString(names[i])));
            VERIFY_OK(file.add());
        }
        VERIFY_OK(session.commit());
    }

    QStringList readByLastName()
    {
        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        if (!file.open())
            return {QStringLiteral("<cannot open>")};
        QStringList out;
        file.set(1);
        while (file.next())
            out << lastName(record);
        return out;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<ScratchDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    void pairs_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("letter case does not count") << "núñez"
                                                    << "NÚÑEZ" << 0;
        QTest::newRow("trailing blanks do not count") << "Lopez   "
                                                      << "LOPEZ" << 0;
        QTest::newRow("an accent still tells two names apart") << "Nuñez"
                                                               << "Núñez" << -1;
        QTest::newRow("Á beside A, before B") << "Álvarez"
                                              << "Barrios" << -1;
        QTest::newRow("Á after A when the rest ties") << "Alvarez"
                                                      << "Álvarez" << -1;
        QTest::newRow("Ñ after N") << "Ñandú"
                                   << "Nzz" << 1;
        QTest::newRow("Ñ before O") << "Ñandú"
                                    << "Oca" << -1;
        QTest::newRow("Ü with U") << "Über"
                                  << "Uzcátegui" << -1;
        QTest::newRow("a shorter name first") << "Diaz"
                                              << "Díaz de León" << -1;
        QTest::newRow("É before Z") << "Échevarría"
                                    << "Zapata" << -1;
    }

    // The same answer on the record's bytes (sorting in memory) as on the
    // stored text (the index).
    void pairs()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const QByteArray wa = cp1252::fromQString(a), wb = cp1252::fromQString(b);
        const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
        QCOMPARE(sign(cp1252::compareNoCaseW1252(wa.constData(), wa.size(), wb.constData(), wb.size())), order);
        QCOMPARE(sign(cp1252::compareNoCaseW1252(wb.constData(), wb.size(), wa.constData(), wa.size())), -order);
        QCOMPARE(sign(cp1252::compareNoCase(int(ua.size()), ua.constData(), int(ub.size()), ub.constData())), order);
    }

    // An index is built by comparing its texts millions of times, and the
    // comparison passes over the bytes two texts share at once. Wherever
    // that run of bytes ends (inside a character, at a stray byte, at the
    // end of one text) the stored text must compare as its Windows-1252
    // decoding does.
    void sharedBytesCompareAsTheirLetters()
    {
        const QList<QByteArray> pieces = {
            "a", "A", "\xC3\xA1", "\xC3\x81", "\xC3\xB1",     "\xC3\x91", "n",
            "z", " ", "\xC3",     "\xA1",     "\xE2\x82\xAC", "\xE2\x82", "\xF0\x9F\x98\x80"};
        quint32 seed = 7;
        auto pick = [&](int n) {
            seed = seed * 1664525u + 1013904223u;
            return int((seed >> 8) % quint32(n));
        };
        auto text = [&](int length) {
            QByteArray t;
            for (int i = 0; i < length; ++i)
                t += pieces[pick(int(pieces.size()))];
            return t;
        };
        auto decoded = [](const QByteArray &utf8) {
            std::string out(std::size_t(utf8.size()), '\0');
            out.resize(
                cp1252::fromUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size())), out.data(), out.size()));
            return out;
        };
        for (int round = 0; round < 20000; ++round) {
            const QByteArray shared = text(pick(4));
            const QByteArray a = shared + text(pick(4));
            const QByteArray b = shared + text(pick(4));
            const std::string wa = decoded(a), wb = decoded(b);
            const int expected = sign(cp1252::compareNoCaseW1252(wa.data(), wa.size(), wb.data(), wb.size()));
            const int got = sign(cp1252::compareNoCase(int(a.size()), a.constData(), int(b.size()), b.constData()));
            if (got != expected)
                QFAIL(qPrintable(QStringLiteral("%1 against %2: %3, its letters say %4")
                                     .arg(QString::fromLatin1(a.toHex(' ')), QString::fromLatin1(b.toHex(' ')))
                                     .arg(got)
                                     .arg(expected)));
        }
    }

    // Text another program stored that is not well-formed UTF-8 compares as
    // its bytes, each a Windows-1252 character: an overlong or a surrogate
    // form once decoded to a character, so that "\xC0\x89" and a tab were
    // one key.
    void illFormedTextComparesAsItsBytes_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("other"); // well-formed UTF-8 of what the old decoding made of it
        QTest::newRow("overlong tab") << QByteArray("\xC0\x89") << QByteArray("\t");
        QTest::newRow("overlong A in three bytes") << QByteArray("x\xE0\x81\x81") << QByteArray("xa");
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QByteArray("?");
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QByteArray("?");
    }

    void illFormedTextComparesAsItsBytes()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, other);
        QVERIFY(cp1252::compareNoCase(int(stored.size()), stored.constData(), int(other.size()), other.constData())
                != 0);
        QByteArray asBytes;
        for (const char c : stored)
            asBytes += QString(QChar(cp1252::toUnicode(static_cast<unsigned char>(c)))).toUtf8();
        QCOMPARE(
            cp1252::compareNoCase(int(stored.size()), stored.constData(), int(asBytes.size()), asBytes.constData()), 0);
    }

    // A store that cannot call the comparison indexes the sort key instead,
    // compared byte by byte as unsigned values (memcmp, a server's bytea).
    void sortKeyOrdersAsThePairs_data() { pairs_data(); }

    void sortKeyOrdersAsThePairs()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const QByteArray wa = cp1252::fromQString(a), wb = cp1252::fromQString(b);
        const std::string ka = cp1252::noCaseSortKey(wa.constData(), std::size_t(wa.size()));
        const std::string kb = cp1252::noCaseSortKey(wb.constData(), std::size_t(wb.size()));
        QCOMPARE(sign(ka.compare(kb)), order);
        QCOMPARE(sign(kb.compare(ka)), -order);
    }

    // The key's bytes are fixed, so that a server's SQL function can make
    // the same ones: each letter's rank + 1 as a code point, then 0x01 and
    // the accents' places where any letter has one.
    void sortKeyBytes_data()
    {
        QTest::addColumn<QByteArray>("text"); // Windows-1252
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("nothing") << QByteArray() << QByteArray();
        QTest::newRow("blanks only") << QByteArray("   ") << QByteArray();
        QTest::newRow("A, the 66th weight") << QByteArray("a") << QByteArray("C");
        QTest::newRow("trailing blanks dropped") << QByteArray("A  ") << QByteArray("C");
        QTest::newRow("\xC1, third of the A's") << QByteArray("\xC1") << QByteArray("C\x01\x03");
        QTest::newRow("\xE1 as \xC1") << QByteArray("\xE1") << QByteArray("C\x01\x03");
        QTest::newRow("accents up to the last one") << QByteArray("a\xC1") << QByteArray("CC\x01\x01\x03");
        QTest::newRow("no accent after the last one") << QByteArray("\xC1"
                                                                    "a")
                                                      << QByteArray("CC\x01\x03");
        QTest::newRow("N") << QByteArray("N") << QByteArray("P");
        QTest::newRow("\xF1 between N and O") << QByteArray("\xF1") << QByteArray("Q");
        QTest::newRow("O") << QByteArray("o") << QByteArray("R");
        QTest::newRow("\xF7, the last of 163 weights, in two bytes") << QByteArray("\xF7") << QByteArray("\xC2\xA4");
    }

    void sortKeyBytes()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, key);
        const std::string got = cp1252::noCaseSortKey(text.constData(), std::size_t(text.size()));
        QCOMPARE(QByteArray::fromStdString(got).toHex(' '), key.toHex(' '));
    }

    // Any two texts, of any bytes: the keys agree with the comparison, so
    // that both stores find the same order and the same duplicates.
    void sortKeyAgreesWithTheComparison()
    {
        // Letters and their accented and other-case forms, blanks, and bytes
        // that are no letter, below and above the letters.
        const char letters[] = "aAbnNzZ \xE1\xC1\xF1\xD1\xFC\xDC\xE9\x8A\x9A\xFF\x9F\x00\x01\x7F\xD7\xF7";
        const QByteArray alphabet(letters, sizeof letters - 1);
        quint32 seed = 11;
        auto pick = [&](int n) {
            seed = seed * 1664525u + 1013904223u;
            return int((seed >> 8) % quint32(n));
        };
        auto text = [&](int length) {
            std::string t;
            for (int i = 0; i < length; ++i)
                t += alphabet[pick(int(alphabet.size()))];
            return t;
        };
        for (int round = 0; round < 20000; ++round) {
            const std::string shared = text(pick(3));
            const std::string a = shared + text(pick(4)), b = shared + text(pick(4));
            const int expected = sign(cp1252::compareNoCaseW1252(a.data(), a.size(), b.data(), b.size()));
            const int got =
                sign(cp1252::noCaseSortKey(a.data(), a.size()).compare(cp1252::noCaseSortKey(b.data(), b.size())));
            if (got != expected)
                QFAIL(qPrintable(QStringLiteral("%1 against %2: keys say %3, the comparison %4")
                                     .arg(QString::fromLatin1(QByteArray::fromStdString(a).toHex(' ')),
                                          QString::fromLatin1(QByteArray::fromStdString(b).toHex(' ')))
                                     .arg(got)
                                     .arg(expected)));
        }
    }

    void keyReadsInSpanishOrder()
    {
        fill({"Zapata", "Ñúñez", "Ávila", "Nunez", "Über", "alvarez", "Oliva", "Núñez", "Ubeda", "Nava", "ÁLVAREZ",
              "Nuñez", "Ochoa", "Uzcátegui", "Álvarez"});
        QCOMPARE(readByLastName(),
                 QStringList({"alvarez", "ÁLVAREZ", "Álvarez", "Ávila", "Nava", "Nunez", "Nuñez", "Núñez", "Ñúñez",
                              "Ochoa", "Oliva", "Ubeda", "Über", "Uzcátegui", "Zapata"}));
        // Equal names are those whose upper case is equal: "ÁLVAREZ" and
        // "Álvarez" are one name, "alvarez" another.
        Db db("PEO.db");
        QCOMPARE(db.text(QByteArray("SELECT count(DISTINCT LASTNAME COLLATE ") + kNoCaseCollation + ") FROM PEO"),
                 QByteArray("14"));
    }

    // A file whose last-name index was built under the byte order, where
    // "Álvarez" came after "Zapata".
    void indexOfTheEarlierOrderIsRebuilt()
    {
        fill({"Zapata", "Álvarez", "Ñúñez", "Ochoa", "Alonso"});
        {
            Db db("PEO.db");
            QVERIFY(db.exec(QByteArray("DROP INDEX PEO_KeyLastName; CREATE INDEX PEO_KeyLastName ON "
                                       "PEO(LASTNAME COLLATE ")
                            + kPreviousNoCaseCollation + ")"));
        }
        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        COMPARE_CODE(file.open(), KeysInvalid);
        VERIFY_OK(file.rebuildKeys());
        VERIFY_OK(file.open());
        file.close();
        QCOMPARE(Db("PEO.db").text("SELECT sql FROM sqlite_schema WHERE name = 'PEO_KeyLastName'"),
                 QByteArray::fromStdString(keyedsql::indexDefinition(People(), 1)));
        QCOMPARE(readByLastName(), QStringList({"Alonso", "Álvarez", "Ñúñez", "Ochoa", "Zapata"}));
    }
};

QTEST_MAIN(TestCollation)
#include "tst_collation.moc"
