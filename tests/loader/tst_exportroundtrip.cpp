// People exported and loaded back: a file written along the field map of
// "PEO" and then loaded with the same map and separator into an empty folder
// gives the same people in the same order (the load numbers them anew),
// except those the export told could not come back the same; an export of
// the browse, filtered or in last-name order, loads back to the people it
// showed; and the frame's "Exportar a Archivo..." exports the active
// browse's people, or the whole table without one. What the load stored is
// read back through the driver, record image by record image.

#include "support/LoaderFixture.h"

#include "core/Dictionary.h"
#include "frame/Main.h"
#include "loader/FastLoadRun.h"
#include "people/Browsepeople.h"
#include "people/ExportWindow.h"
#include "people/PeopleExport.h"
#include "platform/drivers/KeyedFile.h"
#include "platform/framework/windows/FrameRegistry.h"
#include "platform/runtime/Cp1252.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <cstring>

using Fields = std::vector<std::int16_t>;
Q_DECLARE_METATYPE(Fields)
Q_DECLARE_METATYPE(people::Encoding)

namespace {

PEO::RECORD person(std::int32_t id, const QString &first, const QString &last, const QString &gender)
{
    PEO::RECORD r;
    r.ID = id;
    r.FIRSTNAME = first;
    r.LASTNAME = last;
    r.GENDER = gender;
    return r;
}

// Accents, ñ, blanks before, between and after, a value holding each
// separator, an empty name, names of the field's full 30 characters, a
// tab, the euro sign and a byte Windows-1252 leaves undefined, the same
// person twice.
std::vector<PEO::RECORD> trickyPeople()
{
    return {
        person(1, "José", "Núñez", "M"),
        person(2, "Begoña", "Muñoz Ibáñez", "F"),
        person(3, "  Ana  María", " de la  Fuente   ", "F"),
        person(4, "Ana:Luz", "Gil", "F"),
        person(5, "Ana;Luz", "Gil", "F"),
        person(6, "Ana_Luz", "Gil", "F"),
        person(7, "", "Sin Nombre", "M"),
        person(8, "Ñandú Iñárritu Peñalver Zúñiga", "Zúñiga Peñalver Iñárritu Ñandú", "X"),
        person(9, "Eva", "Ruiz", ""),
        person(10, "ÁNGEL", "ibáñez", "m"),
        person(11, "€uro", QString::fromUtf16(u"ÿ\u0081Œ"), "F"),
        person(12, "Ana\tLuz", "Paz", "F"),
        person(13, "José", "Núñez", "M"),
    };
}

// The people stored in PEO.db of the current folder, in identifier order.
std::vector<PEO::RECORD> storedRecords()
{
    std::vector<PEO::RECORD> out;
    PEO::RECORD image;
    drv::KeyedSession session;
    drv::KeyedFile table(session, Dct::people(), &image);
    if (!table.open(drv::ReadOnly | drv::DenyNone))
        return out;
    table.set(PEO::KeyId);
    while (table.next())
        out.push_back(image);
    return out;
}

// The person as the table holds it, its identifier aside.
QByteArray withoutId(const PEO::RECORD &r)
{
    return QByteArray(reinterpret_cast<const char *>(&r) + sizeof r.ID, int(sizeof r - sizeof r.ID));
}

QStringList names(const std::vector<PEO::RECORD> &people)
{
    QStringList out;
    for (const PEO::RECORD &r : people)
        out << r.FIRSTNAME.text() + QLatin1Char('|') + r.LASTNAME.text() + QLatin1Char('|') + r.GENDER.text();
    return out;
}

// The file loaded by the fast load into a folder of its own, empty till then.
std::vector<PEO::RECORD> loadIntoAnEmptyFolder(const QString &file, const Fields &fields, char separator)
{
    ScratchDir empty;
    loader::LoadRequest request;
    request.path = file;
    request.separator = separator;
    request.fields = fields;
    request.flaggedPath = loader::flaggedLinesPath(file);
    loader::LoadProgress progress;
    const loader::LoadOutcome o = loader::runFastLoad(request, progress, {});
    if (o.end != loader::LoadEnd::Done)
        return {};
    return storedRecords();
}

void typeInto(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

QCoro::Task<> runMain(Thread &t, bool &done)
{
    co_await Main(t);
    done = true;
}

QCoro::Task<> runBrowse(Thread &t, bool &done)
{
    co_await Browsepeople(t);
    done = true;
}

// The export window open now: the file typed in, "Exportar" pressed, and the end waited for.
bool exportTo(const QString &path)
{
    if (!QTest::qWaitFor([] { return OpenWindow(QStringLiteral("ExportWindow")) != nullptr; }))
        return false;
    fw::WindowManager *w = OpenWindow(QStringLiteral("ExportWindow"));
    if (!QTest::qWaitFor([w] { return controlOf<QPushButton>(w, "?BEXPORTAR")->isEnabled(); }))
        return false;
    controlOf<QLineEdit>(w, "?LOC:ARCHIVO")->setText(path);
    QTest::mouseClick(controlOf<QPushButton>(w, "?BEXPORTAR"), Qt::LeftButton);
    const bool done = QTest::qWaitFor([w] {
        return controlOf<QLabel>(w, "?RESULTADO")->text().startsWith(QStringLiteral("Exportación terminada"));
    });
    QTest::mouseClick(controlOf<QPushButton>(w, "?CLOSE"), Qt::LeftButton);
    return done && QTest::qWaitFor([] { return OpenWindow(QStringLiteral("ExportWindow")) == nullptr; });
}

} // namespace

class TestExportRoundTrip : public LoaderSuite {
    Q_OBJECT
public:
    TestExportRoundTrip() : LoaderSuite(Map::Names) { }

private slots:
    void trickyPeopleComeBackTheSame_data();
    void trickyPeopleComeBackTheSame();
    void browseExportsLoadBackToThePeopleShown_data();
    void browseExportsLoadBackToThePeopleShown();
    void frameMenuExportsTheActiveBrowseOrTheTable();
};

void TestExportRoundTrip::trickyPeopleComeBackTheSame_data()
{
    QTest::addColumn<char>("separator");
    QTest::addColumn<people::Encoding>("encoding");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<int>("holdsIt"); // the person whose value holds the separator
    using people::Encoding;
    QTest::newRow("\";\", UTF-8, the names map") << ';' << Encoding::Utf8 << Fields{2, 3, 4} << 5;
    QTest::newRow("\":\", Windows-1252, the names map") << ':' << Encoding::Windows1252 << Fields{2, 3, 4} << 4;
    QTest::newRow("\"_\", UTF-8, the identifier first and the names swapped")
        << '_' << Encoding::Utf8 << Fields{1, 3, 2, 4} << 6;
    QTest::newRow("\";\", Windows-1252, a row naming no field between")
        << ';' << Encoding::Windows1252 << Fields{2, 0, 3, 4} << 5;
}

void TestExportRoundTrip::trickyPeopleComeBackTheSame()
{
    QFETCH(char, separator);
    QFETCH(people::Encoding, encoding);
    QFETCH(Fields, fields);
    QFETCH(int, holdsIt);
    const std::vector<PEO::RECORD> exported = trickyPeople();
    const QString file = QDir::current().absoluteFilePath(QStringLiteral("gente.txt"));
    people::ExportRequest request;
    request.path = file;
    request.separator = separator;
    request.encoding = encoding;
    request.fields = fields;
    request.flaggedPath = people::flaggedPeoplePath(file);
    std::atomic<long long> done{0};
    const people::ExportOutcome o = people::writeExport(exported, request, done, {});
    QCOMPARE(o.end, people::ExportEnd::Done);
    QCOMPARE(o.flagged, 1); // told beforehand, and listed
    QVERIFY(!o.readsAsUtf8);
    const std::vector<PEO::RECORD> loaded = loadIntoAnEmptyFolder(file, fields, separator);
    QCOMPARE(loaded.size(), exported.size());
    for (std::size_t i = 0; i < exported.size(); ++i) {
        const QString who = names({exported[i]}).first();
        if (exported[i].ID == holdsIt)
            QVERIFY2(withoutId(loaded[i]) != withoutId(exported[i]), qPrintable(who));
        else
            QVERIFY2(withoutId(loaded[i]) == withoutId(exported[i]), qPrintable(who + " / " + names({loaded[i]}).first()));
    }
    // Numbered anew, in the file's order.
    QCOMPARE(loaded.front().ID, 1);
    QCOMPARE(loaded.back().ID, std::int32_t(exported.size()));
}

void TestExportRoundTrip::browseExportsLoadBackToThePeopleShown_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("by identifier") << 0 << QString()
                                   << QStringList{"Luis|Gómez|M", "Ana|Pérez|F", "Eva|Álvarez|F", "Sol|Paz|F",
                                                  "Íñigo|Núñez|M"};
    QTest::newRow("by last name") << 1 << QString()
                                  << QStringList{"Eva|Álvarez|F", "Luis|Gómez|M", "Íñigo|Núñez|M", "Sol|Paz|F",
                                                 "Ana|Pérez|F"};
    QTest::newRow("filtered by last name") << 1 << QStringLiteral("ez")
                                           << QStringList{"Eva|Álvarez|F", "Luis|Gómez|M", "Íñigo|Núñez|M",
                                                          "Ana|Pérez|F"};
}

void TestExportRoundTrip::browseExportsLoadBackToThePeopleShown()
{
    QFETCH(int, tab);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    std::vector<PEO::RECORD> table = {person(1, "Luis", "Gómez", "M"), person(2, "Ana", "Pérez", "F"),
                                      person(3, "Eva", "Álvarez", "F"), person(4, "Sol", "Paz", "F"),
                                      person(5, "Íñigo", "Núñez", "M")};
    {
        drv::KeyedFile &file = m_t->Files.people;
        QVERIFY(file.create());
        QVERIFY(file.open());
        for (const PEO::RECORD &r : table) {
            m_t->PEO = r;
            QVERIFY(file.add());
        }
        file.close();
    }
    bool browseDone = false;
    runBrowse(*m_t, browseDone);
    fw::WindowManager *browse = OpenWindow(QStringLiteral("QuickWindow"));
    QVERIFY(browse);
    auto *list = controlOf<QAbstractItemView>(browse, "?BROWSE:1");
    auto *sheet = controlOf<QTabWidget>(browse, "?CURRENTTAB");
    // A tab chosen reads the list again, and a text typed before that read would be lost.
    QSignalSpy read(list->model(), &QAbstractItemModel::modelReset);
    QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, {}, sheet->tabBar()->tabRect(tab).center());
    QTRY_COMPARE(sheet->currentIndex(), tab);
    if (tab != 0)
        QTRY_VERIFY(!read.isEmpty());
    list->setFocus();
    typeInto(list, typed);
    QTRY_COMPARE(list->model()->rowCount(), int(shown.size()));

    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(10, 10));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction *entry = menu->findChild<QAction *>(QStringLiteral("Export"));
    QVERIFY(entry);
    entry->trigger();
    menu->close();
    const QString file = QDir::current().absoluteFilePath(QStringLiteral("lista.txt"));
    QVERIFY(exportTo(file));
    QCOMPARE(names(loadIntoAnEmptyFolder(file, {2, 3, 4}, ';')), shown);
    controlOf<QPushButton>(browse, "?CLOSE")->click();
    QTRY_VERIFY(browseDone);
}

void TestExportRoundTrip::frameMenuExportsTheActiveBrowseOrTheTable()
{
    addPeople(*m_t, {{1, "Eva", "Zapata", "F"}, {2, "Luis", "Abad", "M"}, {3, "Ana", "Mora", "F"}});
    std::unique_ptr<Thread> frameThread = newThread();
    bool mainDone = false;
    runMain(*frameThread, mainDone);
    auto *frame = qobject_cast<QMainWindow *>(fw::FrameRegistry::frame());
    QVERIFY(frame);
    QAction *exportar = frame->menuBar()->findChild<QAction *>(QStringLiteral("?BROWSEEXPORTAR"));
    QVERIFY(exportar);
    QCOMPARE(exportar->text(), QStringLiteral("&Exportar a Archivo..."));

    // No browse: every person of the table, by identifier.
    exportar->trigger();
    QTRY_VERIFY(OpenWindow(QStringLiteral("ExportWindow")));
    QTRY_COMPARE(controlOf<QLabel>(OpenWindow(QStringLiteral("ExportWindow")), "?PERSONAS")->text(),
                 QStringLiteral("Las 3 personas de la tabla, por Id."));
    // The file's entry keeps the focus while the table is read, and after.
    QTRY_COMPARE(QApplication::focusWidget(), controlOf<QLineEdit>(OpenWindow(QStringLiteral("ExportWindow")), "?LOC:ARCHIVO"));
    const QString all = QDir::current().absoluteFilePath(QStringLiteral("todas.txt"));
    QVERIFY(exportTo(all));
    QCOMPARE(names(loadIntoAnEmptyFolder(all, {2, 3, 4}, ';')),
             (QStringList{"Eva|Zapata|F", "Luis|Abad|M", "Ana|Mora|F"}));

    // The active browse, on its last-name tab: its people in its order.
    frame->menuBar()->findChild<QAction *>(QStringLiteral("?BROWSEPEOPLE"))->trigger();
    QTRY_VERIFY(OpenWindow(QStringLiteral("QuickWindow")));
    fw::WindowManager *browse = OpenWindow(QStringLiteral("QuickWindow"));
    auto *sheet = controlOf<QTabWidget>(browse, "?CURRENTTAB");
    QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, {}, sheet->tabBar()->tabRect(1).center());
    QTRY_COMPARE(sheet->currentIndex(), 1);
    QTRY_COMPARE(fw::WindowManager::active(), browse);
    exportar->trigger();
    QTRY_VERIFY(OpenWindow(QStringLiteral("ExportWindow")));
    QCOMPARE(controlOf<QLabel>(OpenWindow(QStringLiteral("ExportWindow")), "?PERSONAS")->text(),
             QStringLiteral("Las 3 personas que muestra la lista, por apellido."));
    const QString shown = QDir::current().absoluteFilePath(QStringLiteral("lista.txt"));
    QVERIFY(exportTo(shown));
    QCOMPARE(names(loadIntoAnEmptyFolder(shown, {2, 3, 4}, ';')),
             (QStringList{"Luis|Abad|M", "Ana|Mora|F", "Eva|Zapata|F"}));
    frame->close();
    QTRY_VERIFY(mainDone);
}

QTEST_MAIN(TestExportRoundTrip)
#include "tst_exportroundtrip.moc"
