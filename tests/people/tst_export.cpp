// People written to a text file the way the loader reads them in: one line
// per person along the field map of "PEO", the bytes in UTF-8 or
// Windows-1252, the people whose values would not come back the same told
// before writing and listed beside the file, a stop that leaves no file; and
// "Exportar a Archivo..." in the people browse's popup, writing what the list
// shows. What lands is read back from disk as bytes.

#include "people/support/PeopleFixture.h"

#include "common/BoxScript.h"
#include "common/FileChooserScript.h"
#include "people/Browsepeople.h"
#include "people/ExportWindow.h"
#include "people/PeopleExport.h"
#include "platform/framework/windows/Controls.h"
#include "platform/runtime/Cp1252.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace people;
using Fields = std::vector<std::int16_t>;
// QFETCH and addColumn carry values through QVariant, so each own type used as a test column has
// to be declared as a metatype.
Q_DECLARE_METATYPE(Fields)
Q_DECLARE_METATYPE(PEO::RECORD)
using Counts = std::array<long long, people::kSeparators.size()>;
// The alias is needed here: the comma inside std::array<long long, N> would split the macro's
// argument in two.
Q_DECLARE_METATYPE(Counts)

namespace {

// The numbers pick the values of a line in this order: 2 the first name, 3 the last name, 4 the
// gender. 1 gives the identifier and 0 names no field.
const Fields kNames = {2, 3, 4};

// Gender defaults to "F", which is why expected lines end in ";F" where a test gives none.
PEO::RECORD person(std::int32_t id, const QString &first, const QString &last, const QString &gender = "F")
{
    PEO::RECORD r;
    r.ID = id;
    r.FIRSTNAME = first;
    r.LASTNAME = last;
    r.GENDER = gender;
    return r;
}

// The file is opened without the Text flag, so "\r\n" arrives as two bytes. A file that cannot be
// opened gives "<missing>", which keeps it apart from an empty one in a failed comparison.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs the export in the calling thread and returns its outcome. The progress counter is local and
// dropped, the path of the list of flagged people is derived from the given path, and the default
// stop token can never ask for a stop.
ExportOutcome write(const std::vector<PEO::RECORD> &people, const QString &path, char separator = ';',
                    Encoding encoding = Encoding::Utf8, std::stop_token stop = {}, const Fields &fields = kNames)
{
    ExportRequest request;
    request.path = path;
    request.separator = separator;
    request.encoding = encoding;
    request.fields = fields;
    request.flaggedPath = flaggedPeoplePath(path);
    std::atomic<long long> done{0};
    return writeExport(people, request, done, std::move(stop));
}

// The events go straight to the widget with key code 0, so only a handler that reads the event's
// text sees the character.
void typeInto(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// The browse's popup entry of that name, chosen with the mouse.
bool choosePopup(fw::BrowseView *list, const char *entry)
{
    // The menu has to be still open when the click returns, since the next line finds it as the
    // active popup.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(10, 10));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    for (QAction *a : menu->actions()) {
        if (a->objectName() == QLatin1String(entry)) {
            a->trigger();
            menu->close();
            return true;
        }
    }
    // The menu is closed on this path too, so that a missing entry does not leave a popup holding
    // the input of later steps.
    menu->close();
    return false;
}

} // namespace

// QtTest runs the private slots in the order they are declared, and a slot ending in _data fills
// the rows for the slot of the same name without it.
class TestExport : public PeopleSuite {
    Q_OBJECT

private slots:
    void linesFollowTheMap_data();
    void linesFollowTheMap();
    void flaggedAreCountedForEachSeparator_data();
    void flaggedAreCountedForEachSeparator();
    void bytesAreThoseOfTheEncoding_data();
    void bytesAreThoseOfTheEncoding();
    void flaggedPeopleAreListedBesideTheFile();
    void aStopWritesNoFileAndLeavesTheOldOne();
    void windows1252ThatReadsAsUtf8IsTold();
    void popupWritesWhatTheListShows();
    void aSeparatorInAValueIsToldBeforeWriting();
};

void TestExport::linesFollowTheMap_data()
{
    // Column names and types must match the QFETCH calls in the test. The flags column is
    // unsigned, hence 0u and the casts in the rows: a plain 0 would be an int and be refused.
    QTest::addColumn<PEO::RECORD>("who");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("line");
    QTest::addColumn<unsigned>("flags");
    const PEO::RECORD ana = person(17, "Ana", "Pérez", "F");
    QTest::newRow("the names map") << ana << kNames << ';' << "Ana;Pérez;F" << 0u;
    QTest::newRow("in the map's order") << ana << Fields{4, 3, 2} << ';' << "F;Pérez;Ana" << 0u;
    QTest::newRow("the identifier as its number") << ana << Fields{1, 2, 3} << ':' << "17:Ana:Pérez" << 0u;
    // Three rows make two separators whatever they name: "Ana", "_", nothing, "_", "Pérez" gives
    // "Ana__Pérez".
    QTest::newRow("a row naming no field keeps its place empty") << ana << Fields{2, 0, 3} << '_' << "Ana__Pérez"
                                                                 << 0u;
    // The gender is a single blank, which is trimmed to nothing, so the line ends in its
    // separator. The two blanks inside the first name stay.
    QTest::newRow("blanks before a value stay, after it they go")
        << person(1, "  Ana  María  ", "Pérez", " ") << kNames << ';' << "  Ana  María;Pérez;" << 0u;
    QTest::newRow("a value holding the separator")
        << person(1, "Ana;Luz", "Pérez") << kNames << ';' << "Ana;Luz;Pérez;F" << unsigned(HoldsSeparator);
    QTest::newRow("the same value with another separator") << person(1, "Ana;Luz", "Pérez") << kNames << ':'
                                                           << "Ana;Luz:Pérez:F" << 0u;
    // The line feed goes into the line unchanged; the value is only flagged, not altered.
    QTest::newRow("a value holding a line feed")
        << person(1, "Ana\nLuz", "Pérez") << kNames << ';' << "Ana\nLuz;Pérez;F" << unsigned(HoldsLineEnd);
    QTest::newRow("a value holding a carriage return")
        << person(1, "Ana", "Pé\rrez") << kNames << ';' << "Ana;Pé\rrez;F" << unsigned(HoldsLineEnd);
    // A single field has no separator, so an empty value leaves nothing at all on the line. The
    // last name is not in the map and does not count.
    QTest::newRow("one row and an empty value make an empty line")
        << person(1, "", "Pérez") << Fields{2} << ';' << "" << unsigned(EmptyLine);
    QTest::newRow("empty values between separators are no empty line")
        << person(1, "", "", "") << kNames << ';' << ";;" << 0u;
}

void TestExport::linesFollowTheMap()
{
    QFETCH(PEO::RECORD, who);
    QFETCH(Fields, fields);
    QFETCH(char, separator);
    QFETCH(QString, line);
    QFETCH(unsigned, flags);
    const ExportFormat format(separator, fields);
    // appendLine adds to the string it is given, so it starts empty. The text is held in
    // Windows-1252 and is converted before comparing; the expected lines show that no line end is
    // added here.
    std::string out;
    format.appendLine(out, who);
    QCOMPARE(cp1252::toQString(out.data(), qsizetype(out.size())), line);
    QCOMPARE(format.flags(who), flags);
}

void TestExport::flaggedAreCountedForEachSeparator_data()
{
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<Counts>("counts"); // with ":", ";" and "_"
    // With ":" persons 1 and 4 are flagged, with ";" 2, 3, 4 and 6, with "_" 3 and 4. Person 4
    // holds a line feed, which counts against every separator.
    QTest::newRow("the names map") << kNames << Counts{2, 4, 2};
    // Person 6 has no first name and is counted under all three. Person 1 adds to ":" and person 3
    // to "_", giving 2, 1, 2. The line feed of person 4 is in the last name, outside this map.
    QTest::newRow("the first name alone: an empty one makes an empty line") << Fields{2} << Counts{2, 1, 2};
    QTest::newRow("the gender alone: nothing holds a separator") << Fields{4} << Counts{0, 0, 0};
}

void TestExport::flaggedAreCountedForEachSeparator()
{
    QFETCH(Fields, fields);
    QFETCH(Counts, counts);
    const std::vector<PEO::RECORD> people = {person(1, "Ana:Luz", "Gil"), person(2, "Eva", "Paz;Ríos"),
                                             person(3, "Sol_Luna", "Mar;Gil"), person(4, "Luz", "Pé\nrez"),
                                             person(5, "Ana", "Gil"), person(6, "", "Gil;Paz")};
    QCOMPARE(flaggedBySeparator(people, fields), counts);
}

void TestExport::bytesAreThoseOfTheEncoding_data()
{
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    // The literals are split after \xB1 because a hex escape takes every hex digit that follows,
    // and "e" and "a" are hex digits.
    QTest::newRow("UTF-8") << Encoding::Utf8
                           << QByteArray("Jos\xC3\xA9;N\xC3\xBA\xC3\xB1" "ez;M\r\nBego\xC3\xB1" "a;\xE2\x82\xAC;\r\n");
    QTest::newRow("Windows-1252") << Encoding::Windows1252
                                  << QByteArray("Jos\xE9;N\xFA\xF1" "ez;M\r\nBego\xF1" "a;\x80;\r\n");
}

void TestExport::bytesAreThoseOfTheEncoding()
{
    QFETCH(Encoding, encoding);
    QFETCH(QByteArray, bytes);
    const ExportOutcome o =
        write({person(1, "José", "Núñez", "M"), person(2, "Begoña", "€", "")}, "salida.txt", ';', encoding);
    QCOMPARE(o.end, ExportEnd::Done);
    QCOMPARE(o.written, 2);
    QCOMPARE(fileBytes("salida.txt"), bytes);
}

void TestExport::flaggedPeopleAreListedBesideTheFile()
{
    QDir().mkdir("fuera");
    const QString path = QDir::current().absoluteFilePath("fuera/salida.txt");
    // Persons 8 and 9 are the flagged ones: one holds the separator, the other a line feed.
    const ExportOutcome o = write({person(7, "Ana", "Pérez"), person(8, "Ana;Luz", "Gil"), person(9, "Eva", "Paz\nRíos")},
                                  path);
    QCOMPARE(o.flagged, 2);
    QVERIFY(o.flaggedWritten);
    QCOMPARE(flaggedPeoplePath(path), QDir::current().absoluteFilePath("fuera/salida.observadas.txt"));
    // The list beside the file is UTF-8 with bare "\n" ends, and the last one yields the closing
    // empty string. The line feed in "Paz\nRíos" is shown as "?", which keeps each person on one
    // line of the list.
    QCOMPARE(QString::fromUtf8(fileBytes(flaggedPeoplePath(path))).split('\n'),
             (QStringList{QStringLiteral("Personas que no volverían iguales al cargar %1").arg(QDir::toNativeSeparators(path)),
                          "línea 2 (Id. 8): un valor lleva el separador \";\": Ana;Luz;Gil;F",
                          "línea 3 (Id. 9): un valor lleva un fin de línea: Eva;Paz?Ríos;F", ""}));
    // Everyone is written all the same: the user chose to go on.
    QCOMPARE(fileBytes(path), QByteArray("Ana;P\xC3\xA9rez;F\r\nAna;Luz;Gil;F\r\nEva;Paz\nR\xC3\xADos;F\r\n"));
}

void TestExport::aStopWritesNoFileAndLeavesTheOldOne()
{
    QFile old("salida.txt");
    // An earlier export under the same name is set up here, to prove that a stopped one neither
    // truncates nor replaces it.
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("lo que había\n");
    old.close();
    std::vector<PEO::RECORD> many;
    for (int i = 1; i <= 10000; ++i)
        many.push_back(person(i, QStringLiteral("Nombre %1").arg(i), "Apellido"));
    std::stop_source stop;
    // The stop is asked for before the export begins, so the result does not depend on timing.
    stop.request_stop();
    const ExportOutcome o = write(many, "salida.txt", ';', Encoding::Utf8, stop.get_token());
    QCOMPARE(o.end, ExportEnd::Stopped);
    QCOMPARE(fileBytes("salida.txt"), QByteArray("lo que había\n"));
    QVERIFY(!QFile::exists("salida.observadas.txt"));
    // The directory must hold nothing else, so a partial or temporary file left behind would also
    // fail here. This needs a current directory without other files when the test starts.
    QCOMPARE(QDir().entryList(QDir::Files), QStringList{"salida.txt"});
}

void TestExport::windows1252ThatReadsAsUtf8IsTold()
{
    // "Ã©" in Windows-1252 is C3 A9, "é" in UTF-8: a load would read one letter.
    QVERIFY(write({person(1, "JosÃ©", "Pérez")}, "a.txt", ';', Encoding::Windows1252).readsAsUtf8 == false);
    // With "Gil" the only bytes above 7F are the pair C3 A9, which is valid UTF-8. In "Pérez"
    // above, E9 is followed by "r", which no UTF-8 sequence allows, and that one byte settles it
    // for the whole file.
    QVERIFY(write({person(1, "JosÃ©", "Gil")}, "b.txt", ';', Encoding::Windows1252).readsAsUtf8);
    QVERIFY(!write({person(1, "JosÃ©", "Gil")}, "c.txt", ';', Encoding::Utf8).readsAsUtf8);
    // Plain ASCII is the same bytes in both encodings, so there is nothing to tell.
    QVERIFY(!write({person(1, "Jose", "Gil")}, "d.txt", ';', Encoding::Windows1252).readsAsUtf8);
}

void TestExport::popupWritesWhatTheListShows()
{
    // The row of "OTRA" names the gender and must not reach the file, which ends up with two
    // values per line.
    addFieldMap(*m_t, {{"PEO", 1, 3, "PEO:LASTNAME"}, {"PEO", 2, 2, "PEO:FIRSTNAME"}, {"OTRA", 1, 4, "PEO:GENDER"}});
    addPeople(*m_t, {{1, "Luis", "Gomez", "M"}, {2, "Ana", "Perez", "F"}, {3, "Eva", "Alvarez", "F"}, {4, "Sol", "Paz", "F"}});
    RunningPeopleWindow browse(Browsepeople(*m_t));
    fw::BrowseView *list = browse.list();
    QVERIFY(list);
    auto *sheet = browse.control<QTabWidget>("?CURRENTTAB");
    // The second tab orders by last name: Alvarez 3, Gomez 1, Paz 4, Perez 2. The rectangle is in
    // the tab bar's coordinates, so the click goes to the bar and not to the tab widget.
    QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, {}, sheet->tabBar()->tabRect(1).center());
    QTRY_COMPARE(shownIds(list), (QList<int>{3, 1, 4, 2}));
    list->setFocus();
    // The filter matches inside the last name: Alvarez, Gomez and Perez contain "ez", while Paz
    // drops out.
    typeInto(list, "ez");
    QTRY_COMPARE(shownIds(list), (QList<int>{3, 1, 2}));

    FileChooserScript chooser;
    // The answer is set before the button that opens the chooser is clicked.
    chooser.choose(QDir::current().absoluteFilePath("lista.txt"));
    QVERIFY(choosePopup(list, "Export"));
    QTRY_VERIFY(OpenWindow("ExportWindow"));
    fw::WindowManager *w = OpenWindow("ExportWindow");
    QCOMPARE(w->topLevel()->windowTitle(), QStringLiteral("Exportar a Archivo"));
    QCOMPARE(fw::Controls::unnamed(w->window()), QList<QWidget *>());
    QCOMPARE(controlOf<QLabel>(w, "?PERSONAS")->text(),
             QStringLiteral("Las 3 personas que muestra la lista filtrada por apellido, en orden de apellido."));
    QTest::mouseClick(controlOf<QPushButton>(w, "?BUSCARARCHIVO"), Qt::LeftButton);
    QTRY_COMPARE(chooser.asked().size(), 1);
    // The chooser must be one for saving, since the file named does not exist yet.
    QVERIFY(chooser.asked().first().save);
    QTRY_COMPARE(controlOf<QLineEdit>(w, "?LOC:ARCHIVO")->text(), QDir::current().absoluteFilePath("lista.txt"));
    QTest::mouseClick(controlOf<QPushButton>(w, "?BEXPORTAR"), Qt::LeftButton);
    // The result text is waited for before the file is read, as the export need not have ended
    // when the click returns.
    QTRY_VERIFY(controlOf<QLabel>(w, "?RESULTADO")->text().startsWith(QStringLiteral("Exportación terminada: 3 personas")));
    // The map's rows of "PEO" in their order: last name, then first name.
    QCOMPARE(fileBytes("lista.txt"), QByteArray("Alvarez;Eva\r\nGomez;Luis\r\nPerez;Ana\r\n"));
    QTest::mouseClick(controlOf<QPushButton>(w, "?CLOSE"), Qt::LeftButton);
    QTRY_VERIFY(!OpenWindow("ExportWindow"));
    // Back in the browse, which took no input meanwhile and shows what it showed.
    QCOMPARE(shownIds(list), (QList<int>{3, 1, 2}));
}

void TestExport::aSeparatorInAValueIsToldBeforeWriting()
{
    addFieldMap(*m_t, {{"PEO", 1, 2, "PEO:FIRSTNAME"}, {"PEO", 2, 3, "PEO:LASTNAME"}});
    addPeople(*m_t, {{1, "Ana;Luz", "Perez", "F"}, {2, "Eva", "Paz", "F"}});
    RunningPeopleWindow browse(Browsepeople(*m_t));
    QVERIFY(choosePopup(browse.list(), "Export"));
    QTRY_VERIFY(OpenWindow("ExportWindow"));
    fw::WindowManager *w = OpenWindow("ExportWindow");
    auto *entry = controlOf<QLineEdit>(w, "?LOC:ARCHIVO");
    entry->setText("salida.txt");
    BoxScript boxes;
    // The answer is queued before the click that brings up the box. "No" goes back to the window
    // without writing.
    boxes.answer(rt::BUTTON_NO);
    QTest::mouseClick(controlOf<QPushButton>(w, "?BEXPORTAR"), Qt::LeftButton);
    QTRY_COMPARE(boxes.shown().size(), 1);
    const QString told = boxes.shown().first().text;
    // Only "Ana;Luz" clashes with ";", and neither of the other separators occurs in a value, so
    // the message offers both with 0.
    QVERIFY2(told.startsWith(QStringLiteral("1 persona no volvería igual al cargar el archivo con el separador \";\"")),
             qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("con \":\", 0; con \"_\", 0")), qPrintable(told));
    // A file that must not appear cannot be polled for, so an export started by mistake gets a
    // moment to leave one.
    QTest::qWait(50);
    QVERIFY(!QFile::exists("salida.txt"));
    QTRY_COMPARE(QApplication::focusWidget(), controlOf<QComboBox>(w, "?LOC:SEPARADOR"));
    // Another separator: nothing to tell, the file is written.
    auto *separator = controlOf<QComboBox>(w, "?LOC:SEPARADOR");
    // The combo box is searched by the separator kept as item data, not by the text shown.
    separator->setCurrentIndex(separator->findData(":"));
    QTest::mouseClick(controlOf<QPushButton>(w, "?BEXPORTAR"), Qt::LeftButton);
    QTRY_VERIFY(controlOf<QLabel>(w, "?RESULTADO")->text().startsWith(QStringLiteral("Exportación terminada")));
    // Still one box: the second export asked nothing.
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(fileBytes("salida.txt"), QByteArray("Ana;Luz:Perez\r\nEva:Paz\r\n"));
    QTest::mouseClick(controlOf<QPushButton>(w, "?CLOSE"), Qt::LeftButton);
    QTRY_VERIFY(!OpenWindow("ExportWindow"));
}

// QTEST_MAIN supplies the QApplication that the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestExport)
#include "tst_export.moc"
