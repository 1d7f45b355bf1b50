// The field-map form and its field picker, driven as a user drives them:
// typing, clicking, picking rows; the IDCAMPOS table read back from disk.
#include "common/Fixture.h"

#include "core/Globals.h"
#include "core/TableManagers.h"
#include "loader/UpdateIDCAMPOS.h"
#include "loader/WinCampos.h"
#include "platform/framework/lists/BrowseView.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/WindowManager.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

namespace {

// Each row comes back as one string with its columns joined by bars, such as
// "PEO|1|2|PEO:FIRSTNAME". A table file that does not exist reads as no rows, the same as an empty
// table.
QStringList storedMap()
{
    if (!QFile::exists(QStringLiteral("IDCAMPOS.db")))
        return {};
    return rawQuery(QStringLiteral("IDCAMPOS.db"),
                    QStringLiteral("SELECT TABLA, ORDEN, IDCAMPO, CAMPO FROM IDCAMPOS ORDER BY TABLA, ORDEN"));
}

// The tests call this without awaiting it: the task starts at once, runs until the form waits for
// the user, and gives control back to the test, which then plays the user. Both references are
// used after the call returns, so they must outlive the form; the tests pass the fixture's
// members.
QCoro::Task<> runForm(Thread &t, bool &done)
{
    co_await UpdateIDCAMPOS(t);
    done = true;
}

// Runs the picker alone, with no form beneath it, under the same terms as runForm.
QCoro::Task<> runPicker(Thread &t, bool &done)
{
    co_await WinCampos(t);
    done = true;
}

} // namespace

class tst_FieldMapForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newRowIsPrimedForTheLoadersTable();
    void orderBelowOneIsRefusedSilently_data();
    void orderBelowOneIsRefusedSilently();
    void pickOfTheSecondEntry();
    void repeatedOrderOrFieldIsRefused_data();
    void repeatedOrderOrFieldIsRefused();
    void closingThePickerKeepsTheEarlierPick_data();
    void closingThePickerKeepsTheEarlierPick();
    void elejirWithNothingHighlighted();
    void deleteAsksAndOpensNoWindow_data();
    void deleteAsksAndOpensNoWindow();
    void historyKeyBringsBackTheLastRow();

private:
    // The insert form as the loader's "&Nuevo" opens it.
    fw::WindowManager *openInsert();
    // Opens the picker from the form, highlights entry `entry` (from 1) and takes it.
    void pick(fw::WindowManager *form, int entry);
    void addRow(const char *tabla, int orden, int idcampo, const char *campo);

    // Declared before the thread, so that it is also destroyed after it, the order cleanup keeps
    // by hand.
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<Thread> m_t;
    // Set by runForm or runPicker when the window's procedure has returned. A test that opens a
    // second form has to clear it first.
    bool m_done = false;
};

void tst_FieldMapForm::initTestCase()
{
    initServices();
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void tst_FieldMapForm::init()
{
    m_dir = std::make_unique<ScratchDir>();
    m_t = newThread();
    m_done = false;
    // These globals outlive a test, so each one starts from the same values: the table whose map
    // is edited, and no field picked.
    GLO::TABLA = "PEO";
    GLO::IDCAMPO = 0;
    GLO::NOMCAMPO = "";
}

void tst_FieldMapForm::cleanup()
{
    // Whatever a failed check left open goes before the thread does, its questions answered yes.
    BoxScript boxes;
    // More answers than the open windows should need, so that a question asked on closing does not
    // hold up the next test.
    for (int i = 0; i < 8; ++i)
        boxes.answer(rt::BUTTON_YES);
    for (fw::WindowManager *w : fw::WindowManager::openWindows())
        w->topLevel()->close();
    // Closing only starts the end of a form: its coroutine finishes as events are handled. It
    // still uses the thread, so the windows must be gone before the thread is released.
    QTRY_VERIFY(fw::WindowManager::openWindows().empty());
    m_t.reset();
    m_dir.reset();
}

// Returns null if the window does not appear or does not become active, so callers check the
// result before they touch a control.
fw::WindowManager *tst_FieldMapForm::openInsert()
{
    m_t->IDCAMPOS = IDCAMPOS::RECORD{};
    // The form reads from the thread what it is asked to do, and runForm starts it at once, so the
    // request and the empty buffer must be in place before the call.
    m_t->GlobalRequest = fw::InsertRecord;
    runForm(*m_t, m_done);
    fw::WindowManager *form = nullptr;
    if (!QTest::qWaitFor([&] { return (form = OpenWindow(QStringLiteral("QuickWindow"))) != nullptr; }))
        return nullptr;
    // Typing needs the window the user works in.
    if (!QTest::qWaitForWindowActive(form->topLevel()))
        return nullptr;
    return form;
}

void tst_FieldMapForm::pick(fw::WindowManager *form, int entry)
{
    QTest::mouseClick(controlOf<QPushButton>(form, "?BCAMPO"), Qt::LeftButton);
    fw::WindowManager *picker = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (picker = OpenWindow(QStringLiteral("Window"))) != nullptr; }));
    auto *list = controlOf<fw::BrowseView>(picker, "?LIST");
    // Entries are counted from 1 and model rows from 0: entry 2 is row 1.
    const QModelIndex row = list->model()->index(entry - 1, 0);
    // An item view takes its mouse events on the viewport, and visualRect gives the row's place in
    // that widget's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    QTest::mouseClick(controlOf<QPushButton>(picker, "?BELEJIR"), Qt::LeftButton);
    QTRY_VERIFY(!OpenWindow(QStringLiteral("Window")));
}

// Stores a row through the thread's own table manager, so the keys are checked as they are for the
// form. The open and the close are paired, since later checks expect the table closed; the
// thread's buffer is left holding the new row.
void tst_FieldMapForm::addRow(const char *tabla, int orden, int idcampo, const char *campo)
{
    m_t->Relate.IDCAMPOS->open();
    m_t->IDCAMPOS = IDCAMPOS::RECORD{};
    m_t->IDCAMPOS.TABLA = tabla;
    m_t->IDCAMPOS.ORDEN = std::int16_t(orden);
    m_t->IDCAMPOS.IDCAMPO = std::int16_t(idcampo);
    m_t->IDCAMPOS.CAMPO = campo;
    QCOMPARE(m_t->Access.IDCAMPOS->insert(), fw::Benign);
    m_t->Relate.IDCAMPOS->close();
}

// The buffer as the list left it, but for another table: the loader's table name wins.
void tst_FieldMapForm::newRowIsPrimedForTheLoadersTable()
{
    BoxScript boxes;
    m_t->IDCAMPOS = IDCAMPOS::RECORD{};
    m_t->IDCAMPOS.TABLA = "OTRA";
    m_t->GlobalRequest = fw::InsertRecord;
    runForm(*m_t, m_done);
    fw::WindowManager *form = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (form = OpenWindow(QStringLiteral("QuickWindow"))) != nullptr; }));

    QCOMPARE(form->topLevel()->windowTitle(), QStringLiteral("Adicionando Registro"));
    QCOMPARE(controlOf<QLineEdit>(form, "?IDCAMPOS:TABLA")->text(), QStringLiteral("PEO"));
    QCOMPARE(controlOf<QLineEdit>(form, "?IDCAMPOS:ORDEN")->text(), QStringLiteral("0"));
    QCOMPARE(controlOf<QLineEdit>(form, "?IDCAMPOS:IDCAMPO")->text(), QStringLiteral("0"));
    QCOMPARE(controlOf<QLineEdit>(form, "?IDCAMPOS:CAMPO")->text(), QString());
    QCOMPARE(fw::Controls::unnamed(form->window()), QList<QWidget *>{});
    // The first field is the panel, which hands the focus to the table name.
    QTRY_VERIFY(controlOf<QLineEdit>(form, "?IDCAMPOS:TABLA")->hasFocus());

    // Nothing was typed, so Cancel closes the form without a question; the values it was primed
    // with do not count as changes. The history test shows the question that a changed form asks.
    QTest::mouseClick(controlOf<QPushButton>(form, "?CANCEL"), Qt::LeftButton);
    QTRY_VERIFY(m_done);
    QCOMPARE(int(m_t->GlobalResponse), int(fw::RequestCancelled));
    QCOMPARE(boxes.shown().size(), 0);
    QCOMPARE(storedMap(), QStringList());
}

// The refused values are 0, both as primed and as typed, and a negative one; 1 is the lowest order
// that is written. The Tab row shows that the value is already refused on leaving the entry,
// before OK is pressed.
void tst_FieldMapForm::orderBelowOneIsRefusedSilently_data()
{
    QTest::addColumn<QString>("typed"); // empty: nothing typed
    QTest::addColumn<bool>("leaveByTab");
    QTest::addColumn<bool>("written");

    QTest::newRow("OK at once on the primed order 0") << QString() << false << false;
    QTest::newRow("0 typed, then OK") << QStringLiteral("0") << false << false;
    QTest::newRow("-3 typed, the entry left") << QStringLiteral("-3") << true << false;
    QTest::newRow("1 typed, then OK: written") << QStringLiteral("1") << false << true;
}

void tst_FieldMapForm::orderBelowOneIsRefusedSilently()
{
    QFETCH(QString, typed);
    QFETCH(bool, leaveByTab);
    QFETCH(bool, written);
    BoxScript boxes;
    fw::WindowManager *form = openInsert();
    QVERIFY(form);
    auto *orden = controlOf<QLineEdit>(form, "?IDCAMPOS:ORDEN");
    if (!typed.isEmpty())
        type(orden, typed);
    if (leaveByTab) {
        QTest::keyClick(orden, Qt::Key_Tab);
    } else {
        QTest::mouseClick(controlOf<QPushButton>(form, "?OK"), Qt::LeftButton);
    }

    if (written) {
        QTRY_VERIFY(m_done);
        QCOMPARE(int(m_t->GlobalResponse), int(fw::RequestCompleted));
        // A row with no field picked is written as well: the number stays 0 and the name empty. Of
        // the two values, only the order is held to a minimum.
        QCOMPARE(storedMap(), QStringList{QStringLiteral("PEO|1|0|")});
    } else {
        QTRY_VERIFY(orden->hasFocus());
        // The entry may have the focus simply because it was just typed in, so the first check can
        // pass before the form has reacted. The wait lets pending events run, and the focus must
        // still be there afterwards.
        QTest::qWait(30);
        QVERIFY(orden->hasFocus());
        QVERIFY(!m_done);
        QCOMPARE(storedMap(), QStringList());
    }
    QCOMPARE(boxes.shown().size(), 0);
}

// Order 1, picker entry 2: the row for the first name, as it lands on disk.
void tst_FieldMapForm::pickOfTheSecondEntry()
{
    BoxScript boxes;
    fw::WindowManager *form = openInsert();
    QVERIFY(form);
    type(controlOf<QLineEdit>(form, "?IDCAMPOS:ORDEN"), QStringLiteral("1"));

    QTest::mouseClick(controlOf<QPushButton>(form, "?BCAMPO"), Qt::LeftButton);
    fw::WindowManager *picker = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (picker = OpenWindow(QStringLiteral("Window"))) != nullptr; }));
    QCOMPARE(picker->topLevel()->windowTitle(), QStringLiteral("Caption"));
    QCOMPARE(fw::Controls::unnamed(picker->window()), QList<QWidget *>{});
    QAbstractItemModel *entries = controlOf<fw::BrowseView>(picker, "?LIST")->model();
    QStringList shown;
    for (int r = 0; r < entries->rowCount(); ++r)
        shown << entries->index(r, 0).data().toString() + ' ' + entries->index(r, 1).data().toString();
    // The picker lists the fields of the people table by number and name; the number shown is what
    // ends up in IDCAMPO.
    QCOMPARE(shown, (QStringList{"1 PEO:ID", "2 PEO:FIRSTNAME", "3 PEO:LASTNAME", "4 PEO:GENDER"}));
    // The form waits for the picker and takes no input meanwhile.
    QVERIFY(!form->topLevel()->isEnabled());
    QTest::mouseClick(controlOf<QPushButton>(picker, "?CANCELBUTTON"), Qt::LeftButton);
    QTRY_VERIFY(!OpenWindow(QStringLiteral("Window")));

    // The picker was opened once and cancelled above, so this also shows that a cancelled visit
    // does not hinder a later pick.
    pick(form, 2);
    // The pick travels through the global: the picker leaves the number there and the form shows
    // it in its own entry, checked next.
    QCOMPARE(GLO::IDCAMPO, std::int16_t(2));
    QCOMPARE(controlOf<QLineEdit>(form, "?IDCAMPOS:IDCAMPO")->text(), QStringLiteral("2"));
    QCOMPARE(controlOf<QLineEdit>(form, "?IDCAMPOS:CAMPO")->text(), QStringLiteral("PEO:FIRSTNAME"));
    QTest::mouseClick(controlOf<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_done);
    QCOMPARE(storedMap(), QStringList{QStringLiteral("PEO|1|2|PEO:FIRSTNAME")});
    QCOMPARE(boxes.shown().size(), 0);
    // The tables the form and the picker opened are closed again.
    QVERIFY(!m_t->Access.IDCAMPOS->isFileOpen());
    QVERIFY(!m_t->Access.people->isFileOpen());
}

void tst_FieldMapForm::repeatedOrderOrFieldIsRefused_data()
{
    QTest::addColumn<QString>("orden");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("key");

    // The stored row has order 1 and field 2. Order 1 with field 3 repeats only the order, and
    // order 2 with field 2 only the field, so each case hits one key. The two key names differ by
    // their last letter alone.
    QTest::newRow("same order, other field") << QStringLiteral("1") << 3 << QStringLiteral("Por Id. Campo");
    QTest::newRow("other order, same field") << QStringLiteral("2") << 2 << QStringLiteral("Por Id. Campos");
}

// The table manager says which key the row would repeat; the form stays to be corrected.
void tst_FieldMapForm::repeatedOrderOrFieldIsRefused()
{
    QFETCH(QString, orden);
    QFETCH(int, entry);
    QFETCH(QString, key);
    addRow("PEO", 1, 2, "PEO:FIRSTNAME");
    BoxScript boxes;
    fw::WindowManager *form = openInsert();
    QVERIFY(form);
    type(controlOf<QLineEdit>(form, "?IDCAMPOS:ORDEN"), orden);
    pick(form, entry);
    QTest::mouseClick(controlOf<QPushButton>(form, "?OK"), Qt::LeftButton);

    QTRY_COMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown()[0].caption, QStringLiteral("Error Clave Duplicada"));
    QCOMPARE(boxes.shown()[0].text,
             QStringLiteral("Agregar este registro crea una clave duplicada para la clave: ") + key);
    // The message alone does not prove that the form stayed; the wait gives it time to close or to
    // write before the next checks.
    QTest::qWait(30);
    QVERIFY(!m_done);
    QVERIFY(OpenWindow(QStringLiteral("QuickWindow")));
    QCOMPARE(storedMap(), QStringList{QStringLiteral("PEO|1|2|PEO:FIRSTNAME")});

    // Corrected, the same form writes it.
    type(controlOf<QLineEdit>(form, "?IDCAMPOS:ORDEN"), QStringLiteral("2"));
    // Order 2 with field 3 differs from the stored row in both values, so the same correction
    // serves both cases: one had the wrong order, the other the wrong field.
    pick(form, 3);
    QTest::mouseClick(controlOf<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_done);
    QCOMPARE(storedMap(), (QStringList{"PEO|1|2|PEO:FIRSTNAME", "PEO|2|3|PEO:LASTNAME"}));
}

void tst_FieldMapForm::closingThePickerKeepsTheEarlierPick_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Cancel") << false;
    QTest::newRow("the close box") << true;
}

void tst_FieldMapForm::closingThePickerKeepsTheEarlierPick()
{
    QFETCH(bool, closeBox);
    BoxScript boxes;
    fw::WindowManager *form = openInsert();
    QVERIFY(form);
    pick(form, 3);

    QTest::mouseClick(controlOf<QPushButton>(form, "?BCAMPO"), Qt::LeftButton);
    fw::WindowManager *picker = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (picker = OpenWindow(QStringLiteral("Window"))) != nullptr; }));
    auto *list = controlOf<fw::BrowseView>(picker, "?LIST");
    // Another entry, the first, is highlighted but not taken, so the test also shows that
    // highlighting by itself picks nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    if (closeBox)
        picker->topLevel()->close();
    else
        QTest::mouseClick(controlOf<QPushButton>(picker, "?CANCELBUTTON"), Qt::LeftButton);
    QTRY_VERIFY(!OpenWindow(QStringLiteral("Window")));

    // The picker leaves -1 in the global when it closes without a pick. The form must not copy
    // that value: its entries still show field 3 from the earlier visit.
    QCOMPARE(GLO::IDCAMPO, std::int16_t(-1));
    QCOMPARE(controlOf<QLineEdit>(form, "?IDCAMPOS:IDCAMPO")->text(), QStringLiteral("3"));
    QCOMPARE(controlOf<QLineEdit>(form, "?IDCAMPOS:CAMPO")->text(), QStringLiteral("PEO:LASTNAME"));
    QCOMPARE(boxes.shown().size(), 0);
}

void tst_FieldMapForm::elejirWithNothingHighlighted()
{
    BoxScript boxes;
    // Starts from a valid field number so that the -1 checked below can only come from the picker,
    // not from the 0 that init sets.
    GLO::IDCAMPO = 4;
    runPicker(*m_t, m_done);
    fw::WindowManager *picker = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (picker = OpenWindow(QStringLiteral("Window"))) != nullptr; }));
    QTest::mouseClick(controlOf<QPushButton>(picker, "?BELEJIR"), Qt::LeftButton);

    QTRY_COMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown()[0].caption, QStringLiteral("AVISO"));
    QCOMPARE(boxes.shown()[0].text, QStringLiteral("Elija un registro!"));
    QCOMPARE(boxes.shown()[0].icon, rt::Icon::Hand);
    QCOMPARE(boxes.shown()[0].buttons, int(rt::BUTTON_OK));
    QCOMPARE(GLO::IDCAMPO, std::int16_t(-1));
    QTest::qWait(30);
    QVERIFY(!m_done);

    // Still open: a highlighted entry is taken.
    auto *list = controlOf<fw::BrowseView>(picker, "?LIST");
    // Row 3 of the model is entry 4, PEO:GENDER.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(3, 0)).center());
    QTest::mouseClick(controlOf<QPushButton>(picker, "?BELEJIR"), Qt::LeftButton);
    QTRY_VERIFY(m_done);
    QCOMPARE(GLO::IDCAMPO, std::int16_t(4));
    QCOMPARE(GLO::NOMCAMPO.bytes(), QByteArray("PEO:GENDER"));
    // Still the one message from before: the second press found a highlighted entry and did not
    // complain.
    QCOMPARE(boxes.shown().size(), 1);
}

void tst_FieldMapForm::deleteAsksAndOpensNoWindow_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("response");
    QTest::newRow("yes: deleted") << int(rt::BUTTON_YES) << QStringList{"PEO|2|3|PEO:LASTNAME"}
                                  << int(fw::RequestCompleted);
    QTest::newRow("no: kept") << int(rt::BUTTON_NO) << QStringList{"PEO|1|2|PEO:FIRSTNAME", "PEO|2|3|PEO:LASTNAME"}
                              << int(fw::RequestCancelled);
}

void tst_FieldMapForm::deleteAsksAndOpensNoWindow()
{
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    QFETCH(int, response);
    addRow("PEO", 1, 2, "PEO:FIRSTNAME");
    addRow("PEO", 2, 3, "PEO:LASTNAME");
    // The row as the list hands it over: read from the table.
    m_t->Relate.IDCAMPOS->open();
    m_t->IDCAMPOS.TABLA = "PEO";
    m_t->IDCAMPOS.ORDEN = 1;
    // After addRow the buffer holds the second row. Setting the table and order 1 changes only the
    // key values; the fetch by that key brings in the rest of the first row.
    QCOMPARE(m_t->Access.IDCAMPOS->Fetch(IDCAMPOS::IDCAMPOSTABLA), fw::Benign);

    // The user's answer, and whether any window was open while the question was asked.
    bool windowSeen = false;
    QStringList asked;
    // BoxScript only gives answers and records boxes, while this test must look at the open
    // windows at the moment of the question, so it installs a handler of its own.
    rt::setMessageBoxHandler([&](const rt::MessageBoxRequest &r) {
        windowSeen = windowSeen || !fw::WindowManager::openWindows().empty();
        asked << r.caption << rt::boxText(r.text);
        return answer;
    });
    m_t->GlobalRequest = fw::DeleteRecord;
    runForm(*m_t, m_done);
    QTRY_VERIFY(m_done);
    // The handler refers to local variables of this test and must not be called once they are
    // gone, so an empty one replaces it as soon as the delete is over.
    rt::setMessageBoxHandler({});
    m_t->Relate.IDCAMPOS->close();
    // Opened for the delete and closed again, as the list's own open is.
    QVERIFY(!m_t->Access.IDCAMPOS->isFileOpen());

    // One caption and one text, so the question was asked exactly once.
    QCOMPARE(asked, (QStringList{"Confirmar Borrado", "¿ Está seguro que desea eliminar el registro seleccionado?"}));
    QVERIFY(!windowSeen);
    QVERIFY(fw::WindowManager::openWindows().empty());
    QCOMPARE(int(m_t->GlobalResponse), response);
    QCOMPARE(storedMap(), left);
}

// Ctrl+H in a field brings back that field of the row this thread's form confirmed last.
void tst_FieldMapForm::historyKeyBringsBackTheLastRow()
{
    BoxScript boxes;
    fw::WindowManager *form = openInsert();
    QVERIFY(form);
    type(controlOf<QLineEdit>(form, "?IDCAMPOS:ORDEN"), QStringLiteral("7"));
    pick(form, 4);
    QTest::mouseClick(controlOf<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_done);

    // The first form has set this to true; left so, the wait for the second form's end would pass
    // at once.
    m_done = false;
    // openInsert empties the record buffer, so the values that come back below can only be those
    // the form remembered from the row it confirmed.
    form = openInsert();
    QVERIFY(form);
    auto *orden = controlOf<QLineEdit>(form, "?IDCAMPOS:ORDEN");
    auto *campo = controlOf<QLineEdit>(form, "?IDCAMPOS:CAMPO");
    orden->setFocus();
    QTest::keyClick(orden, Qt::Key_H, Qt::ControlModifier);
    QTRY_COMPARE(orden->text(), QStringLiteral("7"));
    // The key restores only the field it is pressed in: the order is back at 7 while the name is
    // still empty.
    QCOMPARE(campo->text(), QString());
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_H, Qt::ControlModifier);
    QTRY_COMPARE(campo->text(), QStringLiteral("PEO:GENDER"));
    // Queued before the click, because Cancel now finds changed entries and asks for confirmation.
    boxes.answer(rt::BUTTON_YES);
    QTest::mouseClick(controlOf<QPushButton>(form, "?CANCEL"), Qt::LeftButton);
    QTRY_VERIFY(m_done);
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("¿Desea Ud.cancelar?")});
    // Only the row of the first form is there: what the history key brought back was discarded
    // with the cancelled form.
    QCOMPARE(storedMap(), QStringList{QStringLiteral("PEO|7|4|PEO:GENDER")});
}

QTEST_MAIN(tst_FieldMapForm)
#include "tst_fieldmapform.moc"
