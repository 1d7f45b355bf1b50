// "Cargas Realizadas" as its user meets it: the loads newest first, a
// load's records in a people browse of their own, and "Deshacer Carga",
// which takes back exactly one load in one transaction after saying how
// many records go: changed records asked about, deleted ones skipped, a
// table another program holds waited for and refused, a second undo
// refused; and the load with the wrong separator taken back.

#include "loader/support/LoaderFixture.h"

#include "core/Globals.h"
#include "core/TableManagers.h"
#include "frame/Main.h"
#include "loader/FastLoadRun.h"
#include "people/CargasRealizadas.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/FrameRegistry.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Loads the file along the names map in one fast load.
void fastLoad(Thread &t, const QString &file, const QByteArray &bytes)
{
    writeFile(file, bytes);
    loader::LoadRequest request;
    request.path = file;
    request.fields = {2, 3, 4};
    request.buffer = t.PEO;
    loader::LoadProgress progress;
    QCOMPARE(loader::runFastLoad(request, progress, {}).end, loader::LoadEnd::Done);
}

// "undone|removed" of a journal row: the undo's time (blank or not) and count.
QString undoneOf(int load)
{
    return rawQuery(QStringLiteral("PEO.db"),
                    QStringLiteral("SELECT CASE WHEN DESHECHA <> '' THEN 1 ELSE 0 END, DESHECHOS FROM CARGAS WHERE ID = %1").arg(load))
        .value(0);
}

QCoro::Task<> runMain(Thread &t, bool &done)
{
    co_await Main(t);
    done = true;
}

// The window of the loads running on a thread of the test.
class RunningCargas {
public:
    explicit RunningCargas(Thread &t)
    {
        m_task.emplace(run(t));
        m_window = OpenWindow(QStringLiteral("CargasWindow"));
    }
    ~RunningCargas()
    {
        if (!m_done && m_window)
            m_window->topLevel()->close();
        if (!QTest::qWaitFor([this] { return m_done; }))
            qWarning("the window of the loads did not close");
    }
    RunningCargas(const RunningCargas &) = delete;
    RunningCargas &operator=(const RunningCargas &) = delete;

    fw::WindowManager *window() const { return m_window; }
    QTreeWidget *list() const { return controlOf<QTreeWidget>(m_window, "?CARGAS"); }
    // The loads' numbers, as listed.
    QStringList numbers() const
    {
        QStringList out;
        for (int i = 0; list() && i < list()->topLevelItemCount(); ++i)
            out << list()->topLevelItem(i)->text(0);
        return out;
    }
    bool choose(int load)
    {
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            if (list()->topLevelItem(i)->text(0) == QString::number(load)) {
                list()->setCurrentItem(list()->topLevelItem(i));
                return true;
            }
        }
        return false;
    }
    void press(const char *button) { QTest::mouseClick(controlOf<QPushButton>(m_window, button), Qt::LeftButton); }
    // Chooses the load and presses "Deshacer Carga"; true once `boxes` boxes have been answered.
    bool undo(int load, const BoxScript &script, int boxes)
    {
        if (!choose(load))
            return false;
        const int before = int(script.shown().size());
        press("?BDESHACER");
        return QTest::qWaitFor([&] { return int(script.shown().size()) == before + boxes; }, 10000)
            && (QTest::qWait(50), int(script.shown().size()) == before + boxes);
    }

private:
    QCoro::Task<> run(Thread &t)
    {
        co_await CargasRealizadas(t);
        m_done = true;
    }

    std::optional<QCoro::Task<>> m_task;
    fw::WindowManager *m_window = nullptr;
    bool m_done = false;
};

// The rows of a people browse, "id|first|last|gender".
QStringList browseRows(fw::WindowManager *browse)
{
    QStringList rows;
    auto *view = controlOf<QAbstractItemView>(browse, "?BROWSE:1");
    if (!view || !view->model())
        return {QStringLiteral("<no list>")};
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << view->model()->index(r, c).data().toString().trimmed();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Changes a person's first name, as a browse saves an edited row.
void rename(Thread &t, int id, const char *first)
{
    t.Relate.people->open();
    t.PEO.ID = id;
    QCOMPARE(t.Access.people->Fetch(PEO::KeyId), fw::Benign);
    t.PEO.FIRSTNAME = first;
    QCOMPARE(t.Relate.people->update(), fw::Benign);
    t.Relate.people->close();
}

void removePerson(Thread &t, int id)
{
    t.Relate.people->open();
    t.PEO.ID = id;
    QCOMPARE(t.Access.people->Fetch(PEO::KeyId), fw::Benign);
    QCOMPARE(t.Relate.people->deleteRecord(false), fw::Benign);
    t.Relate.people->close();
}

// A new person, numbered by the people manager as an insert in a browse is.
void insert(Thread &t, const char *first)
{
    t.Relate.people->open();
    t.PEO = PEO::RECORD{};
    t.PEO.FIRSTNAME = first;
    t.PEO.LASTNAME = "Nuevo";
    QCOMPARE(t.Access.people->insert(), fw::Benign);
    t.Relate.people->close();
}

} // namespace

class TestLoadUndo : public LoaderSuite {
    Q_OBJECT
public:
    TestLoadUndo() : LoaderSuite(Map::Names) { }

private slots:
    void loadsAreListedNewestFirstAndFollowed();
    void undoTakesBackOnlyThatLoad_data();
    void undoTakesBackOnlyThatLoad();
    void changedAndDeletedRecords_data();
    void changedAndDeletedRecords();
    void secondUndoIsRefused();
    void loadThatStoredNothingHasNothingToUndo();
    void heldTableIsWaitedForThenRefused();
    void recordsOfALoadInABrowseOfTheirOwn();
    void loadWithTheWrongSeparatorIsTakenBack();
    void browseMenuOpensItOnAThreadOfItsOwn();
};

void TestLoadUndo::loadsAreListedNewestFirstAndFollowed()
{
    fastLoad(*m_t, QStringLiteral("uno.txt"), peopleLines(2, "Uno"));
    fastLoad(*m_t, QStringLiteral("dos.txt"), peopleLines(3, "Dos"));
    RunningCargas w(*m_t);
    QCOMPARE(w.numbers(), (QStringList{"2", "1"}));
    const QTreeWidgetItem *newest = w.list()->topLevelItem(0);
    QCOMPARE(newest->text(2), QStringLiteral("dos.txt"));
    QCOMPARE(newest->text(3), QStringLiteral("Carga rápida"));
    QCOMPARE(newest->text(5), QStringLiteral("3"));
    QCOMPARE(newest->text(7), QStringLiteral("Completada"));
    QVERIFY(controlOf<QLabel>(w.window(), "?DETALLE")->text().contains(QStringLiteral("Identificadores: 3-5")));
    // A load made meanwhile, by another thread or program, shows by itself.
    std::unique_ptr<Thread> other = newThread();
    fastLoad(*other, QStringLiteral("tres.txt"), peopleLines(1, "Tres"));
    QTRY_COMPARE_WITH_TIMEOUT(w.numbers(), (QStringList{"3", "2", "1"}), 5000);
}

void TestLoadUndo::undoTakesBackOnlyThatLoad_data()
{
    QTest::addColumn<int>("load");
    QTest::newRow("the last of three") << 3;
    QTest::newRow("an older one, between two others") << 2;
}

void TestLoadUndo::undoTakesBackOnlyThatLoad()
{
    QFETCH(int, load);
    const char *names[] = {"Uno", "Dos", "Tres"};
    for (const char *name : names)
        fastLoad(*m_t, QString::fromLatin1(name) + QStringLiteral(".txt"), peopleLines(3, name));
    QStringList expected;
    for (const QString &row : storedPeople()) {
        if (!row.contains(QLatin1Char('|') + QLatin1String(names[load - 1])))
            expected << row;
    }
    QCOMPARE(expected.size(), 6);

    BoxScript boxes;
    boxes.answer(rt::BUTTON_YES);
    RunningCargas w(*m_t);
    QVERIFY(w.undo(load, boxes, 2));
    QCOMPARE(boxes.captions(), (QStringList{"Deshacer Carga", "Deshacer Carga"}));
    QVERIFY2(boxes.texts()[0].contains(QStringLiteral("Se borrarán de la tabla PEO 3 registros")),
             qPrintable(boxes.texts()[0]));
    QCOMPARE(boxes.shown()[0].buttons, rt::BUTTON_YES | rt::BUTTON_NO);
    QCOMPARE(boxes.shown()[0].defaultButton, rt::BUTTON_NO);
    QCOMPARE(boxes.texts()[1], QStringLiteral("Carga %1 deshecha: se borraron 3 registros.").arg(load));
    QCOMPARE(storedPeople(), expected);
    for (int row = 1; row <= 3; ++row)
        QCOMPARE(undoneOf(row), row == load ? QStringLiteral("1|3") : QStringLiteral("0|0"));
    QCOMPARE(w.list()->currentItem()->text(8).isEmpty(), false);
}

void TestLoadUndo::changedAndDeletedRecords_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("count");
    const QString edited = QStringLiteral("2|Cambiado|Apellido2|M");
    const QString given = QStringLiteral("6|Otro|Nuevo|");
    const QString kept = QStringLiteral("99|Ajeno|Fuera|F");
    QTest::newRow("No: the changed ones stay") << int(rt::BUTTON_NO) << QStringList{edited, given, kept}
                                               << QStringLiteral("3 registros");
    QTest::newRow("Yes: they go too") << int(rt::BUTTON_YES) << QStringList{kept} << QStringLiteral("5 registros");
    QTest::newRow("Cancel: nothing goes") << int(rt::BUTTON_CANCEL) << QStringList() << QString();
}

// A load of six: the second edited since, the fourth deleted, the sixth
// deleted and its identifier given again to another person. The edited one
// and the one under the given identifier are no longer as the load stored
// them: they are listed and stay unless the user says they go too.
void TestLoadUndo::changedAndDeletedRecords()
{
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    QFETCH(QString, count);
    fastLoad(*m_t, QStringLiteral("gente.txt"), peopleLines(6));
    rename(*m_t, 2, "Cambiado");
    removePerson(*m_t, 4);
    removePerson(*m_t, 6);
    insert(*m_t, "Otro");
    // Somebody who is no one's load.
    addPeople(*m_t, {{99, "Ajeno", "Fuera", "F"}});
    const QStringList before = storedPeople();
    QVERIFY(before.contains(QStringLiteral("6|Otro|Nuevo|")));

    BoxScript boxes;
    boxes.answer({answer, rt::BUTTON_YES});
    RunningCargas w(*m_t);
    QVERIFY(w.undo(1, boxes, answer == rt::BUTTON_CANCEL ? 1 : 3));
    const QString asked = boxes.texts()[0];
    QVERIFY2(asked.contains(QStringLiteral("2 registros")) && asked.contains(QStringLiteral("Id 2: Cambiado Apellido2 M"))
                 && asked.contains(QStringLiteral("Id 6: Otro Nuevo")) && !asked.contains(QStringLiteral("Id 4")),
             qPrintable(asked));
    QCOMPARE(boxes.shown()[0].buttons, rt::BUTTON_YES | rt::BUTTON_NO | rt::BUTTON_CANCEL);
    if (answer == rt::BUTTON_CANCEL) {
        QCOMPARE(storedPeople(), before);
        QCOMPARE(undoneOf(1), QStringLiteral("0|0"));
        return;
    }
    QVERIFY2(boxes.texts()[1].contains(count) && boxes.texts()[1].contains(QStringLiteral("Ya no están en la tabla: 1 registro")),
             qPrintable(boxes.texts()[1]));
    QCOMPARE(storedPeople(), left);
    QCOMPARE(undoneOf(1), QStringLiteral("1|%1").arg(answer == rt::BUTTON_YES ? 5 : 3));
}

// Undone once, a load is not undone again: not from the same window, nor
// from another whose list was read before the undo.
void TestLoadUndo::secondUndoIsRefused()
{
    fastLoad(*m_t, QStringLiteral("gente.txt"), peopleLines(3));
    std::unique_ptr<Thread> other = newThread();
    RunningCargas stale(*other);
    BoxScript boxes;
    boxes.answer(rt::BUTTON_YES);
    RunningCargas w(*m_t);
    QVERIFY(w.undo(1, boxes, 2));
    addPeople(*m_t, {{1, "Nombre1", "Apellido1", "F"}}); // the same values again, under the same identifier
    const QStringList after = storedPeople();
    for (RunningCargas *window : {&w, &stale}) {
        boxes.clear();
        QVERIFY(window->undo(1, boxes, 1));
        QVERIFY2(boxes.texts()[0].contains(QStringLiteral("ya se deshizo")), qPrintable(boxes.texts()[0]));
        QCOMPARE(boxes.shown()[0].buttons, rt::BUTTON_OK);
        QCOMPARE(storedPeople(), after);
    }
    QCOMPARE(undoneOf(1), QStringLiteral("1|3"));
}

void TestLoadUndo::loadThatStoredNothingHasNothingToUndo()
{
    addPeopleWithIds(*m_t, {1});
    writeFile(QStringLiteral("gente.txt"), peopleLines(3));
    {
        // Another program holds the text file: the run stores nothing.
        StopScript stops;
        Holder holder({QStringLiteral("ascii"), QStringLiteral("gente.txt")});
        BoxScript ends;
        RunningLoader loader(*m_t);
        loader.setFileName(QStringLiteral("gente.txt"));
        loader.press("?BPROCESAR");
        QTRY_COMPARE(ends.shown().size(), 1);
    }
    BoxScript boxes;
    RunningCargas w(*m_t);
    QVERIFY(w.undo(1, boxes, 1));
    QVERIFY2(boxes.texts()[0].contains(QStringLiteral("no guardó ningún registro")), qPrintable(boxes.texts()[0]));
    QCOMPARE(undoneOf(1), QStringLiteral("0|0"));
    QCOMPARE(storedPeople().size(), 1);
}

// Another program writing the table holds the load's records: the undo waits
// as the managers wait, then is refused with their message; nothing goes.
// Once the table is free the same undo takes the load back whole.
void TestLoadUndo::heldTableIsWaitedForThenRefused()
{
    fastLoad(*m_t, QStringLiteral("gente.txt"), peopleLines(3));
    const QStringList before = storedPeople();
    BoxScript boxes;
    boxes.answer({rt::BUTTON_YES, rt::BUTTON_OK, rt::BUTTON_YES});
    RunningCargas w(*m_t);
    {
        Holder holder({QStringLiteral("sqlite"), QStringLiteral("PEO.db"), QStringLiteral("immediate")});
        QVERIFY(holder.held());
        QVERIFY2(w.undo(1, boxes, 2), qPrintable(boxes.captions().join(',') + boxes.texts().join(',')));
        QCOMPARE(boxes.captions()[1], QStringLiteral("Transacción Cancelada"));
        QCOMPARE(storedPeople(), before);
        QCOMPARE(undoneOf(1), QStringLiteral("0|0"));
    }
    QVERIFY(w.undo(1, boxes, 2));
    QCOMPARE(boxes.texts().last(), QStringLiteral("Carga 1 deshecha: se borraron 3 registros."));
    QCOMPARE(storedPeople(), QStringList());
}

// "Ver Registros": a people browse of its own, on a thread of its own,
// listing the people that are the load's and nobody else; it follows the
// table, and so empties when the load is undone.
void TestLoadUndo::recordsOfALoadInABrowseOfTheirOwn()
{
    fastLoad(*m_t, QStringLiteral("uno.txt"), peopleLines(2, "Uno"));
    fastLoad(*m_t, QStringLiteral("dos.txt"), peopleLines(3, "Dos"));
    rename(*m_t, 4, "Cambiado");
    RunningCargas w(*m_t);
    QVERIFY(w.choose(2));
    w.press("?BVER");
    fw::WindowManager *browse = nullptr;
    QTRY_VERIFY(browse = OpenWindow(QStringLiteral("QuickWindow")));
    QCOMPARE(browse->topLevel()->windowTitle(), QStringLiteral("Registros de la Carga 2"));
    QVERIFY(&browse->thread() != &w.window()->thread());
    QTRY_COMPARE(browseRows(browse), (QStringList{"3|Dos1|Apellido1|F", "5|Dos3|Apellido3|F"}));
    // For viewing: nothing in it changes the people.
    QVERIFY(!controlOf<QPushButton>(browse, "?INSERT:2")->isEnabled());
    QVERIFY(!controlOf<QPushButton>(browse, "?DELETE:2")->isEnabled());

    BoxScript boxes;
    boxes.answer({rt::BUTTON_NO, rt::BUTTON_YES});
    QVERIFY(w.undo(2, boxes, 3));
    QTRY_COMPARE_WITH_TIMEOUT(browseRows(browse), QStringList(), 5000);
    browse->topLevel()->close();
}

// Done when: a file loaded with the wrong separator, the load seen in the
// list and undone, and the table is as it was before that load.
void TestLoadUndo::loadWithTheWrongSeparatorIsTakenBack()
{
    addPeople(*m_t, {{1, "Luis", "Gómez", "M"}, {2, "Eva", "Ruiz", "F"}});
    const QStringList before = storedPeople();
    writeFile(QStringLiteral("gente.txt"), QStringLiteral("Ana:Pérez:F\nSol:Díaz:F\nJuan:Nuñez:M\n").toUtf8());
    {
        BoxScript ends;
        RunningLoader loader(*m_t);
        loader.setFileName(QStringLiteral("gente.txt"));
        loader.choose("?LOC:SEPARADOR", QStringLiteral(";"));
        loader.choose("?GLO:OPERACION", QStringLiteral("A"));
        loader.press("?BPROCESAR");
        QTRY_COMPARE_WITH_TIMEOUT(ends.shown().size(), 1, 10000);
    }
    QVERIFY(storedPeople().contains(QStringLiteral("3|Ana:Pérez:F||")));
    BoxScript boxes;
    boxes.answer(rt::BUTTON_YES);
    RunningCargas w(*m_t);
    QCOMPARE(w.numbers(), QStringList{"1"});
    QCOMPARE(w.list()->topLevelItem(0)->text(5), QStringLiteral("3"));
    QVERIFY(w.undo(1, boxes, 2));
    QCOMPARE(storedPeople(), before);
}

void TestLoadUndo::browseMenuOpensItOnAThreadOfItsOwn()
{
    std::unique_ptr<Thread> first = newThread();
    bool mainDone = false;
    runMain(*first, mainDone);
    QVERIFY(fw::FrameRegistry::frame());
    fw::FrameRegistry::frame()->findChild<QAction *>(QStringLiteral("?BROWSECARGAS"))->trigger();
    fw::WindowManager *w = nullptr;
    QTRY_VERIFY(w = OpenWindow(QStringLiteral("CargasWindow")));
    QCOMPARE(w->topLevel()->windowTitle(), QStringLiteral("Cargas Realizadas"));
    QVERIFY(&w->thread() != first.get() && &w->thread() != m_t.get());
    QVERIFY(w->subWindow());
    QCOMPARE(fw::Controls::unnamed(w->window()), QList<QWidget *>());
    fw::FrameRegistry::frame()->close();
    QTRY_VERIFY(mainDone);
}

QTEST_MAIN(TestLoadUndo)
#include "tst_loadundo.moc"
