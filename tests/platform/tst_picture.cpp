// Display pictures: what a control shows of a value, and what it stores of
// what was typed.

#include "platform/framework/files/Picture.h"

#include <QTest>

// Runs each picture and value of a table through fw::Picture and compares what format() shows and
// what deformat() takes. Both start from the same raw value, so the two results are checked
// independently. The rows cover text widths, numbers, patterns filled with digits, and digits from
// other scripts.
class TestPicture : public QObject {
    Q_OBJECT

private slots:
    void showsAndTakes_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("taken");

        // The width counts characters, not UTF-8 bytes: the accented letter is the fifth and is
        // kept. The taken value is cut in the same way.
        QTest::newRow("text cut to its width") << "@S5"
                                               << "Gonz\u00E1lez"
                                               << "Gonz\u00E1"
                                               << "Gonz\u00E1";
        QTest::newRow("no width: as it is") << "@s"
                                            << "abc"
                                            << "abc"
                                            << "abc";
        // 99999999999 does not fit a 32-bit int, and the text must come through whole.
        QTest::newRow("a width past any number is none") << "@S99999999999"
                                                         << "abc"
                                                         << "abc"
                                                         << "abc";
        // Showing leaves the text as typed; taking drops the blanks, the comma and the x, so "
        // -1,234 x" becomes -1234.
        QTest::newRow("number: sign, digits, blanks and commas skipped") << "@n-7"
                                                                         << " -1,234 x"
                                                                         << " -1,234 x"
                                                                         << "-1234";
        QTest::newRow("number without sign drops the minus") << "@n7"
                                                             << "-12"
                                                             << "-12"
                                                             << "";
        // The four places take one digit: 7 lands in the last and the three < before it turn into
        // blanks. The taken value keeps the pattern's text too.
        QTest::newRow("pattern filled from the right") << "pPage <<<#p"
                                                       << "7"
                                                       << "Page    7"
                                                       << "Page    7";
        // Three digits do not fit two places, so # fills them; no digit is silently lost.
        QTest::newRow("pattern too short: all #") << "p##p"
                                                  << "123"
                                                  << "##"
                                                  << "##";
        // Digits of another script were taken as they were: the stored
        // number read none of them, and a pattern showed them.
        QTest::newRow("Arabic-Indic digits typed into a number")
            << "@n-7" << QString::fromUtf16(u"-\u0661\u0662") << QString::fromUtf16(u"-\u0661\u0662") << "-12";
        // The digits come out as ASCII 4 and 2, with the unused < blank.
        QTest::newRow("full-width digits in a pattern") << "p<<#p" << QString::fromUtf16(u"\uFF14\uFF12") << " 42"
                                                        << " 42";
        // Read as a width of 3, the picture would cut the text to abc; the whole abcd must stay.
        QTest::newRow("a width in digits of another script is none") << QString::fromUtf16(u"@S\u0663") << "abcd"
                                                                     << "abcd"
                                                                     << "abcd";
    }

    void showsAndTakes()
    {
        QFETCH(QString, picture);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QFETCH(QString, taken);
        const fw::Picture p(picture);
        QCOMPARE(p.format(value), shown);
        QCOMPARE(p.deformat(value), taken);
    }
};

QTEST_GUILESS_MAIN(TestPicture)
#include "tst_picture.moc"
