// The line driver: how bytes of a text file become records, which encoding
// is assumed, and how opens that deny writing keep each other out.

#include "platform/drivers/AsciiFile.h"
#include "platform/support/DriverFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

using namespace drv;

namespace {

void write(const QString &name, const QByteArray &bytes)
{
    // QFile closes at the end of the scope, which flushes the bytes before the driver opens the
    // file. A failed check returns from this helper only; the test that called it goes on.
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray utf8(const char16_t *text)
{
    return QString::fromUtf16(text).toUtf8();
}

// The records that a line is delivered as.
QList<QByteArray> pieces(const QByteArray &line, int size)
{
    QList<QByteArray> pieces;
    // With size 255 a line of 256 bytes gives a piece of 255 and a piece of 1; a line of exactly
    // 255 gives one piece and no empty one after it.
    for (qsizetype at = 0; at < line.size(); at += size)
        pieces << line.mid(at, size);
    // The loop takes no step for an empty line, which still has to arrive as one record.
    if (line.isEmpty())
        pieces << QByteArray();
    return pieces;
}

QList<QByteArray> readAll(AsciiFile &file, Result *end = nullptr)
{
    QList<QByteArray> records;
    // The buffer starts as x rather than blanks, so a first record left unpadded would show x
    // where blanks belong.
    QByteArray record(file.recordSize(), 'x');
    Result r;
    // A stored copy shares its bytes with record until data() is called again, which detaches it,
    // so later reads leave the stored ones alone. The limit of 100000 stops a driver that never
    // reports the end.
    while ((r = file.next(record.data())).ok() && records.size() < 100000)
        records << record;
    if (end)
        *end = r;
    return records;
}

constexpr int kBlock = 64 * 1024; // the driver reads files in blocks of this size

} // namespace

class TestAsciiFile : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchDir> m_dir;

private slots:
    void init()
    {
        // QTest calls init() and cleanup() around each test and each data row, so a row gets a
        // ScratchDir of its own.
        m_dir = std::make_unique<ScratchDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup() { m_dir.reset(); }

    void lines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("recordSize");
        QTest::addColumn<QList<QByteArray>>("lines"); // each delivered as pieces(line, recordSize)

        using Lines = QList<QByteArray>;
        QTest::newRow("LF") << QByteArray("uno\ndos\n") << 255 << Lines{"uno", "dos"};
        QTest::newRow("CR LF") << QByteArray("uno\r\ndos\r\n") << 255 << Lines{"uno", "dos"};
        QTest::newRow("lone CR") << QByteArray("uno\rdos\r") << 255 << Lines{"uno", "dos"};
        QTest::newRow("mixed line ends") << QByteArray("a\r\nb\nc\rd") << 255 << Lines{"a", "b", "c", "d"};
        QTest::newRow("CR CR LF is a line and an empty line") << QByteArray("a\r\r\nb") << 255 << Lines{"a", "", "b"};
        QTest::newRow("no final line break") << QByteArray("uno\n\xFA"
                                                           "ltima")
                                             << 255
                                             << Lines{"uno",
                                                      "\xFA"
                                                      "ltima"};
        QTest::newRow("empty file") << QByteArray() << 255 << Lines{};
        QTest::newRow("only a line break") << QByteArray("\n") << 255 << Lines{""};
        QTest::newRow("empty lines kept") << QByteArray("a\n\n\r\n\nb\n") << 255 << Lines{"a", "", "", "", "b"};
        QTest::newRow("tabs kept") << QByteArray("a\tb\t\n") << 255 << Lines{"a\tb\t"};
        // The lengths are given because a QByteArray built from a bare literal would stop at the
        // NUL.
        QTest::newRow("NUL byte kept") << QByteArray("a\0b\n", 4) << 255 << Lines{QByteArray("a\0b", 3)};
        QTest::newRow("line of exactly the record size") << QByteArray(255, 'x') + "\n"
                                                         << 255 << Lines{QByteArray(255, 'x')};
        QTest::newRow("line one longer than the record size")
            << QByteArray(255, 'x') + "y\nz" << 255 << Lines{QByteArray(255, 'x') + "y", "z"};
        QByteArray megabyte;
        // The letters repeat every 26 places and 255 is no multiple of that, so neighbouring
        // records begin differently (a, then v) and a lost or repeated piece shows.
        for (int i = 0; i < 1024 * 1024; ++i)
            megabyte.append(static_cast<char>('a' + i % 26));
        QTest::newRow("1 MB line") << "first\n" + megabyte + "\nlast" << 255 << Lines{"first", megabyte, "last"};

        QTest::newRow("UTF-8 decoded to Windows-1252") << utf8(u"Ñandú €uro\n") << 255
                                                       << Lines{"\xD1"
                                                                "and\xFA \x80uro"};
        QTest::newRow("UTF-8 byte-order mark dropped") << "\xEF\xBB\xBF" + utf8(u"Ñ\nb") << 255 << Lines{"\xD1", "b"};
        // Only the first three bytes of the file count as a mark. The same bytes on the second
        // line are U+FEFF, which Windows-1252 lacks, hence the question mark.
        QTest::newRow("a mark further on is a character it cannot hold") << QByteArray("\xEF\xBB\xBF"
                                                                                       "a\n\xEF\xBB\xBF"
                                                                                       "b")
                                                                         << 255 << Lines{"a", "?b"};
        QTest::newRow("UTF-8 outside Windows-1252 becomes ?") << utf8(u"日本 ok") << 255 << Lines{"?? ok"};
        // The character is two units in UTF-16 and four bytes in UTF-8, yet counts as one: one
        // question mark, not two or four.
        QTest::newRow("four-byte UTF-8 becomes one ?") << utf8(u"\U0001F600x") << 255 << Lines{"?x"};
        QTest::newRow("Windows-1252 bytes kept") << QByteArray("Mu\xF1oz\r\n") << 255 << Lines{"Mu\xF1oz"};
        // C3 91 alone would be Ñ, but the F1 at the end of the file starts a sequence that is
        // never completed, so the first line too is kept byte for byte.
        QTest::newRow("one invalid byte makes the whole file Windows-1252")
            << utf8(u"Ñ\n") + "\xF1" << 255 << Lines{"\xC3\x91", "\xF1"};
        // An empty file that an editor saved as UTF-8 with a mark once gave an empty line.
        QTest::newRow("a mark alone is an empty file") << QByteArray("\xEF\xBB\xBF") << 255 << Lines{};
        QTest::newRow("a mark and a line break are an empty line")
            << QByteArray("\xEF\xBB\xBF\r\n") << 255 << Lines{""};
        // Sequences that are not well-formed UTF-8 once made the file UTF-8:
        // an overlong line feed became a line feed inside a record.
        QTest::newRow("an overlong form makes the file Windows-1252")
            << QByteArray("x\xE0\x80\x8Ay\n") << 255 << Lines{"x\xE0\x80\x8Ay"};
        QTest::newRow("an encoded surrogate makes the file Windows-1252")
            << QByteArray("\xED\xA0\x80\n") << 255 << Lines{"\xED\xA0\x80"};
        // F4 90 80 80 would be U+110000, one past the last code point. The well-formed C3 B1 after
        // it stays two bytes as well.
        QTest::newRow("a code point past U+10FFFF makes the file Windows-1252")
            << QByteArray("\xF4\x90\x80\x80;\xC3\xB1") << 255 << Lines{"\xF4\x90\x80\x80;\xC3\xB1"};
        QTest::newRow("mark followed by Windows-1252 kept as bytes")
            << QByteArray("\xEF\xBB\xBF\xF1") << 255 << Lines{"\xEF\xBB\xBF\xF1"};
        // The cut is made after decoding. The first line is 7 bytes of UTF-8 but 5 of
        // Windows-1252, so size 4 gives ñand and ú; counting the UTF-8 bytes would cut after ñan.
        QTest::newRow("split lines keep whole characters") << utf8(u"ñandú\nab") << 4
                                                           << Lines{"\xF1"
                                                                    "and\xFA",
                                                                    "ab"};

        // One byte short of a block, so the next byte is the last of the first block: C3 is then
        // parted from B1, and CR from its LF.
        const QByteArray block(kBlock - 1, 'a');
        QTest::newRow("UTF-8 character across a block boundary")
            << block + utf8(u"ñ\n") << 255 << Lines{block + "\xF1"};
        QTest::newRow("CR LF across a block boundary") << block + "\r\nb" << 255 << Lines{block, "b"};
        // A lone CR cannot be told from the start of CR LF until the next block is read; the b
        // found there must stay the first letter of a new line.
        QTest::newRow("lone CR at the end of a block") << block + "\rb" << 255 << Lines{block, "b"};

        // Lines are scanned and decoded eight bytes at a time: a line end or
        // an accented letter at every place of those eight, and after them.
        QByteArray everyPlace;
        Lines everyLine;
        // In the loop below a CR is followed by a line that begins with a letter, so it cannot
        // merge with a later LF into one line end.
        const char *const ends[] = {"\n", "\r", "\r\n"};
        // Lengths 0 to 19 go past two words of eight. Length 5, for example, gives aañaa and CR
        // LF: 6 bytes of text in UTF-8, 5 in the expected line.
        for (int length = 0; length < 20; ++length) {
            QByteArray utf8(length, 'a');
            QByteArray w1252 = utf8;
            if (length > 0) {
                utf8.replace(length / 2, 1, "\xC3\xB1");
                w1252[length / 2] = '\xF1';
            }
            everyPlace += utf8 + ends[length % 3];
            everyLine << w1252;
        }
        QTest::newRow("line ends and letters at every place of a word") << everyPlace << 255 << everyLine;
    }

    void lines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, recordSize);
        QFETCH(QList<QByteArray>, lines);
        write("input.txt", bytes);

        QList<QByteArray> expected;
        for (const QByteArray &line : lines) {
            // The driver pads a record with blanks to its full size, so the expected pieces are
            // padded likewise.
            for (const QByteArray &piece : pieces(line, recordSize))
                expected << piece.leftJustified(recordSize, ' ');
        }

        AsciiFile file(recordSize);
        file.setName("input.txt");
        VERIFY_OK(file.open(ReadOnly | DenyNone));
        Result end;
        const QList<QByteArray> records = readAll(file, &end);
        QCOMPARE(end.code, int(NoMoreRecords));
        QCOMPARE(records.size(), expected.size());
        for (qsizetype i = 0; i < records.size(); ++i)
            QVERIFY2(records[i] == expected[i],
                     qPrintable(QStringLiteral("record %1: %2").arg(i).arg(QString::fromLatin1(records[i].toHex()))));
        COMPARE_CODE(file.next(QByteArray(recordSize, ' ').data()), NoMoreRecords);
        // Every byte is read, a byte-order mark too: the fast load takes a
        // shortfall for a file cut short under it.
        QCOMPARE(file.bytesRead(), qint64(bytes.size()));
    }

    void setStartsAgain()
    {
        write("input.txt", "uno\ndos\ntres\n");
        AsciiFile file;
        file.setName("input.txt");
        QCOMPARE(file.name(), QStringLiteral("input.txt"));
        VERIFY_OK(file.open(ReadOnly | DenyNone));
        QByteArray record(255, ' ');
        VERIFY_OK(file.next(record.data()));
        VERIFY_OK(file.next(record.data()));
        // Two of the three lines are read by now; without the rewind the next read would give
        // tres. After uno, dos and tres are left, hence the 2.
        VERIFY_OK(file.set());
        VERIFY_OK(file.next(record.data()));
        QCOMPARE(record.trimmed(), QByteArray("uno"));
        QCOMPARE(readAll(file).size(), 2);
    }

    void nothingWithoutAFile()
    {
        AsciiFile file;
        QByteArray record(255, ' ');
        // No name is set yet: reading and rewinding ask for an open file, while open() reports a
        // missing one.
        COMPARE_CODE(file.next(record.data()), FileNotOpen);
        COMPARE_CODE(file.set(), FileNotOpen);
        COMPARE_CODE(file.open(ReadOnly | DenyNone), FileNotFound);
        file.setName("missing.txt");
        COMPARE_CODE(file.open(ReadOnly | DenyNone), FileNotFound);
        COMPARE_CODE(file.open(ReadWrite | DenyWrite), FileNotFound);
        QVERIFY(!QFile::exists("missing.txt"));
        QVERIFY(QDir::current().mkdir("folder"));
        file.setName("folder");
        COMPARE_CODE(file.open(ReadOnly | DenyNone), DriverError);
        QVERIFY(!file.isOpen());
    }

    void denyWriteKeepsOthersOut()
    {
        write("input.txt", "uno\ndos\n");
        AsciiFile loader;
        AsciiFile other;
        AsciiFile viewer;
        loader.setName("input.txt");
        other.setName("input.txt");
        viewer.setName("input.txt");
        VERIFY_OK(loader.open(ReadWrite | DenyWrite));
        QVERIFY(loader.isOpen());
        COMPARE_CODE(other.open(ReadWrite | DenyWrite), AccessDenied);
        // Wanting to write is enough to be refused, even when the second handle denies nothing
        // itself.
        COMPARE_CODE(other.open(ReadWrite | DenyNone), AccessDenied);
        QVERIFY(!other.isOpen());
        VERIFY_OK(viewer.open(ReadOnly | DenyNone));
        QCOMPARE(readAll(viewer).size(), 2);
        QCOMPARE(readAll(loader).size(), 2);

        loader.close();
        VERIFY_OK(other.open(ReadWrite | DenyWrite));
        // The roles are now swapped: the first holder is refused by the handle it kept out before.
        COMPARE_CODE(loader.open(ReadWrite | DenyWrite), AccessDenied);
    }

    void writerKeepsDenyWriteOut()
    {
        write("input.txt", "uno\n");
        AsciiFile writer;
        AsciiFile loader;
        writer.setName("input.txt");
        loader.setName("input.txt");
        VERIFY_OK(writer.open(ReadWrite | DenyNone));
        // The rule holds in the other order too: a writer that denies nothing still blocks a
        // handle that would deny writing.
        COMPARE_CODE(loader.open(ReadWrite | DenyWrite), AccessDenied);
        writer.close();
        VERIFY_OK(loader.open(ReadWrite | DenyWrite));
    }

    void denyWriteHeldByAnotherProgram()
    {
        write("input.txt", "uno\ndos\n");
        AsciiFile file;
        file.setName("input.txt");
        {
            Holder holder({"ascii", "input.txt"});
            // Checked before opening, because the refusal below means something only while the
            // other program has the file.
            QVERIFY(holder.held());
            COMPARE_CODE(file.open(ReadWrite | DenyWrite), AccessDenied);
            VERIFY_OK(file.open(ReadOnly | DenyNone));
            QCOMPARE(readAll(file).size(), 2);
            file.close();
        }
        // The holder ended with the block above, so its hold is gone and the same open succeeds.
        VERIFY_OK(file.open(ReadWrite | DenyWrite));
    }

    void fileThatCannotBeWritten_data()
    {
        QTest::addColumn<int>("permissions");
        QTest::addColumn<int>("readWriteCode");
        QTest::newRow("no write permission at all")
            << int(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther) << int(AccessDenied);
        QTest::newRow("owner may write") << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther)
                                         << int(NoError);
    }

    void fileThatCannotBeWritten()
    {
        QFETCH(int, permissions);
        QFETCH(int, readWriteCode);
        write("input.txt", "uno\n");
        QVERIFY(QFile::setPermissions("input.txt", QFile::Permissions(permissions)));
        AsciiFile file;
        file.setName("input.txt");
        COMPARE_CODE(file.open(ReadWrite | DenyWrite), readWriteCode);
        // The same handle is opened again without a close() between, after a refusal in one row
        // and after a success in the other.
        VERIFY_OK(file.open(ReadOnly | DenyNone));
        QCOMPARE(readAll(file), QList<QByteArray>{QByteArray("uno").leftJustified(255, ' ')});
    }
};

QTEST_GUILESS_MAIN(TestAsciiFile)
#include "tst_ascii_file.moc"
