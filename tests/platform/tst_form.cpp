// The framework's form: a record shown in entries, written through its
// managers on OK, with the questions a user is asked on cancel, delete and
// failure, and the history key. Driven as a user drives it; the table file
// is read back to see what landed.

#include "platform/drivers/KeyedFile.h"
#include "platform/framework/files/FileManager.h"
#include "platform/framework/files/RelationManager.h"
#include "platform/framework/messages/MessageIds.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/FixedString.h"
#include "platform/runtime/MessageBox.h"

#include "common/BoxScript.h"
#include "common/OnScreen.h"
#include "common/TestThread.h"
#include "platform/support/DriverFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

namespace {

#pragma pack(push, 1)
// Byte image of one row: CustomerTable() gives the offsets 0, 4 and 24 by hand, so they hold only
// with one-byte packing and this member order. A field added, moved or resized here needs its
// entry there changed as well.
struct Customer {
    std::int32_t ID = 0;
    rt::String<20> NAME;
    rt::String<20> CITY;
};
#pragma pack(pop)

// Table layout shared by each handle opened here. ID is numbered automatically, so a first insert
// gets 1 and the next 2. KeyName is unique without regard to case, which is what makes "ANA"
// collide with "Ana".
const drv::TableDef &CustomerTable()
{
    // Static, so the definition is built on the first call and the returned reference stays valid
    // for the handles made from it.
    static const drv::TableDef def{
        "CUSTOMER",
        "CUS",
        "CUSTOMER",
        int(sizeof(Customer)),
        {{"CUS:ID", "ID", drv::FieldType::Long, 0, 4},
         {"CUS:NAME", "NAME", drv::FieldType::String, 4, 20},
         {"CUS:CITY", "CITY", drv::FieldType::String, 24, 20}},
        {drv::KeyDef{.label = "CUS:KeyId",
                     .name = "KeyId",
                     .fields = {0},
                     .unique = true,
                     .excludeEmpty = true,
                     .autoNumber = true},
         drv::KeyDef{.label = "CUS:KeyName", .name = "KeyName", .fields = {1}, .unique = true, .noCase = true}},
        drv::Journal::Wal,
        ""};
    return def;
}

// The entries the managers and the form raise here, with the texts the user reads.
const fw::ErrorEntry kMessages[] = {
    {2, fw::Notify, QStringLiteral("Acceso Denegado"),
     QStringLiteral("No pudo obtener acceso de escritura en Tabla %File")},
    {3, fw::User, QStringLiteral("Registro Agregado"),
     QStringLiteral("Refistro agregado al archivo. ¿ Desea agregar otro ?")},
    {4, fw::Notify, QStringLiteral("Error en Agregar"),
     QStringLiteral("Un error fue experimentado durante la creación del registro. Error: %ErrorText.")},
    {7, fw::Notify, QStringLiteral("Registro no fue Actualizado"),
     QStringLiteral("El registro puede haber sido fue modificado por otra estación.")},
    {10, fw::User, QStringLiteral("Cambios no seran Realizados!"), QStringLiteral("¿Desea Ud.cancelar?")},
    {11, fw::User, QStringLiteral("Confirmar Borrado"),
     QStringLiteral("¿ Está seguro que desea eliminar el registro seleccionado?")},
    {12, fw::Fatal, QStringLiteral("Error en creación de Tabla"), QStringLiteral("Error: (%ErrorText) creando %File.")},
    {13, fw::Notify, QStringLiteral("Registro no fue Borrado"),
     QStringLiteral("Un error (%ErrorText) fue experimentado al borrar del Archivo %File .")},
    {15, fw::Notify, QStringLiteral("Error Clave Duplicada"),
     QStringLiteral("Agregar este registro crea una clave duplicada para la clave: %Message")},
    {26, fw::Fatal, QStringLiteral("Error de Acceso"),
     QStringLiteral("Archivo (%File) no pudo ser abierto.  Error: %ErrorText.")},
    {28, fw::Notify, QStringLiteral("Registro no fue Actualizado"),
     QStringLiteral("Un error (%ErrorText) fue experimentado al realizar cambioses to the %File file.")},
    {30, fw::Notify, QStringLiteral("Clave Inválida"),
     QStringLiteral("%File : Clave inválida. Clave debe ser reconstruida.")},
    {35, fw::User, QStringLiteral("Error AutoNumeración"),
     QStringLiteral(
         "Los intentos para numerar automaticamente han fallado. Error: %ErrorText. ¿ Intentar nuevamente?")},
    {36, fw::User, QStringLiteral("Error en Borrar Registro"),
     QStringLiteral("Un error fue experimentado al borrar el registro. ¿Desea intentar borrar nuevamente?")},
    {37, fw::User, QStringLiteral("Error al Actualizar"),
     QStringLiteral("Un error se ha producido al grabar el registro. ¿Desea intentar grabarlo nuevamente?")},
    {38, fw::User, QStringLiteral("Guardar Registro"), QStringLiteral("¿ Desea guardar los cambios?")},
    {42, fw::Program, QStringLiteral("Error de Uso"),
     QStringLiteral("Se ha intentado utilizar la tabla (%File) antes de estar ABIERTA")},
};

// One thread's handle on the table, with its table and relation managers.
struct Table {
    // Binds the file to this object's own record, so fetches fill that buffer and inserts read
    // from it. The session is declared before the file because the file is constructed from it.
    explicit Table(TestThread &t) : file(session, CustomerTable(), &record)
    {
        access.Init(session, file, t.errors());
        access.initUse();
        // The texts given here are what the user reads for a key: a duplicate name is reported
        // with "Por Nombre" in place of %Message.
        access.AddKey(0, QStringLiteral("Por Id"), true);
        access.AddKey(1, QStringLiteral("Por Nombre"));
        relate.Init(access, false);
        relate.open();
    }
    // Runs while all members are still alive; they are then destroyed in reverse order, the
    // managers before the file and session they were set up with.
    ~Table() { relate.close(); }
    Customer record;
    drv::KeyedSession session;
    drv::KeyedFile file;
    fw::FileManager access;
    fw::RelationManager relate;
};

// The records as they are in the file, "id name city" each.
QStringList stored()
{
    // Reads through a buffer, session and handle of its own, so the result shows what reached the
    // file and not what a test still holds in its record.
    Customer r;
    drv::KeyedSession session;
    drv::KeyedFile file(session, CustomerTable(), &r);
    QStringList rows;
    // A table that can't be opened gives an empty list, the same result as a table with no rows.
    if (!file.open(drv::ReadOnly | drv::DenyNone))
        return rows;
    file.set(0);
    // Blank fields keep their separators: a record with no city reads "1 Ana " with a trailing
    // space, and one with neither name nor city reads "1" and two spaces.
    while (file.next())
        rows << QStringLiteral("%1 %2 %3").arg(r.ID).arg(r.NAME.text(), r.CITY.text());
    return rows;
}

// Form over the buffer of a Table. Init() builds the controls, registers the managers and lets
// primeUpdate() decide whether a window is needed; the widget pointers are public so that tests
// can type and click.
class CustomerForm : public fw::WindowManager {
public:
    // The table and the history record are kept by reference, so both must outlive the form.
    CustomerForm(TestThread &t, Table &table, Customer &history)
        : WindowManager(t, t.errors()), m_table(table), m_history(history)
    {
        ProcedureName = QStringLiteral("FormCustomer");
    }

    // Called by Init() once the controls exist and before the request is carried out, so a test
    // can add a validation or change CancelAction in time.
    std::function<void(CustomerForm &)> settings;
    QLineEdit *name = nullptr;
    QLineEdit *city = nullptr;
    QLabel *id = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    QLabel *firstPrompt = nullptr;
    // Becomes true only when Init() gets past open(); a delete leaves it false because the request
    // is settled without a window.
    bool opened = false;

    fw::Level Init() override
    {
        WindowManager::Init();
        createWindow({QStringLiteral("QuickWindow"), QStringLiteral("Form customer"), QSize(193, 98)});
        fw::Controls c(*this);
        auto *sheet = c.sheet(QStringLiteral("?CURRENTTAB"), {4, 4, 185, 72});
        QWidget *tab = c.tab(sheet, QStringLiteral("?TAB:1"), QStringLiteral("&1) General"));
        // The controls work on the table's own buffer, so what is typed ends up in the record that
        // the manager writes.
        Customer &r = m_table.record;
        firstPrompt = c.prompt(QStringLiteral("?CUS:ID:PROMPT"), QStringLiteral("&Id:"), {8, 20, 0, 0}, tab);
        id = c.text(QStringLiteral("?CUS:ID"), {61, 20, 44, 10}, r.ID, QStringLiteral("@S10"), tab);
        c.prompt(QStringLiteral("?CUS:NAME:PROMPT"), QStringLiteral("&Name:"), {8, 34, 0, 0}, tab);
        // Field(2) counts from one and is NAME, the same number AddHistoryField() takes below. The
        // city entry is bound straight to the record member instead.
        name = c.entry(QStringLiteral("?CUS:NAME"), {61, 34, 124, 10}, m_table.access.Field(2), QStringLiteral("@S20"),
                       tab);
        c.prompt(QStringLiteral("?CUS:CITY:PROMPT"), QStringLiteral("&City:"), {8, 48, 0, 0}, tab);
        // The picture allows five characters although the field holds twenty, so typing
        // "Barcelona" leaves "Barce" in the entry and in the file.
        city = c.entry(QStringLiteral("?CUS:CITY"), {61, 48, 60, 10}, r.CITY, QStringLiteral("@S5"), tab);
        ok = c.defaultButton(QStringLiteral("?OK"), QStringLiteral("&OK"), {34, 80, 49, 14});
        cancel = c.button(QStringLiteral("?CANCEL"), QStringLiteral("&Cancel"), {87, 80, 49, 14});
        // Ties the history record to the live buffer. The two must have the same layout, as one
        // size serves both, and the numbers 2 and 3 select NAME and CITY within it.
        AddHistoryFile(&m_history, &r, int(sizeof r));
        AddHistoryField(name, 2);
        AddHistoryField(city, 3);
        AddUpdateFile(m_table.access);
        AddItem(cancel, fw::RequestCancelled);
        openRelation(m_table.relate);
        // The relation, the OK button and the first field are all in place before settings and
        // primeUpdate() run, so both find a fully described form.
        Primary = &m_table.relate;
        OkControl = ok;
        // The first field is named by its prompt, a label; the tests expect the keyboard focus to
        // land on the name entry.
        FirstField = firstPrompt;
        if (settings)
            settings(*this);
        // A delete is asked and carried out in here. Any level but Benign then ends Init() before
        // open(), so no window appears, whether the user said Yes or No.
        if (primeUpdate() != fw::Benign)
            return fw::Notify;
        open();
        opened = true;
        return fw::Benign;
    }

private:
    Table &m_table;
    Customer &m_history;
};

// Starts at once and runs until the form first has to wait, then resumes from the event loop. All
// parameters are references, so the form, the response and the flag must live until the coroutine
// ends.
QCoro::Task<> run(fw::WindowManager &w, fw::Response &out, bool &done)
{
    out = co_await w.Run();
    // Set after the response is stored, so a test that sees done can read the response straight
    // away.
    done = true;
}

// A form run as a caller runs it: GlobalRequest set, the form awaited.
struct Session {
    // The form is already running when the constructor returns. A request that needs no window may
    // even be finished by then, so answers to its questions must be queued before a Session is
    // made.
    Session(TestThread &t, Table &table, Customer &history, fw::Request request,
            std::function<void(CustomerForm &)> settings = {})
        : form(t, table, history)
    {
        form.settings = std::move(settings);
        // Must come before run(), which starts the form immediately; the same holds for the
        // settings above.
        t.GlobalRequest = request;
        run(form, response, done);
    }
    // Form, response and flag live together because run() keeps references to all three. A test
    // should bring the form to its end before the Session goes out of scope.
    CustomerForm form;
    fw::Response response = fw::NoResponse;
    bool done = false;
};

} // namespace

// How the user confirms the form.
using Confirm = std::function<void(CustomerForm &)>;
// Lets QtTest hold a std::function in a data column. The macro has to stand at global scope, which
// is why the alias is outside the unnamed namespace.
Q_DECLARE_METATYPE(Confirm)

class TestForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cancelAsksOnlyAfterChange_data();
    void cancelAsksOnlyAfterChange();
    void confirmationInserts_data();
    void confirmationInserts();
    void refusedFieldStopsTheConfirmation();
    void failedInsertKeepsTheForm();
    void changeWritesTheRecord();
    void deleteAsksAndOpensNoWindow_data();
    void deleteAsksAndOpensNoWindow();
    void failedDeleteOffersRetry();
    void cancelOffersSaving_data();
    void cancelOffersSaving();
    void historyKeyBringsBackTheLastRecord();
    void cancelledInsertTakesBackThePrimedRecord();

private:
    // One thread object serves the whole suite, so GlobalRequest and GlobalResponse carry over
    // from test to test; each Session sets the request anew.
    std::unique_ptr<TestThread> m_thread;
    std::unique_ptr<ScratchDir> m_dir;
    // Outlives the single forms, which is how a second form in the same test can recall what the
    // first one confirmed.
    Customer m_history;
};

void TestForm::initTestCase()
{
    // Sends the standard paths to test locations, away from the user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    // Each test closes its only window; without this, that would ask the application to quit while
    // later tests still need the event loop.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_thread = std::make_unique<TestThread>();
    // The tests compare captions and texts literally, so the message table must be loaded before
    // any form or manager raises an entry.
    suiteMessages().Init(m_thread->status, kMessages);
}

// QtTest calls this before each test function and again for each data row. The tests count on an
// empty table, with 1 as the first ID, and on a blank history.
void TestForm::init()
{
    m_dir = std::make_unique<ScratchDir>();
    m_history = Customer();
}

void TestForm::cleanup()
{
    // The test's own Table has gone out of scope by now, so its files are closed before the
    // directory is given up.
    m_dir.reset();
}

void TestForm::cancelAsksOnlyAfterChange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byCloseBox");
    // An answer of 0 means that no question is expected, and none is queued.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("no change: closes without a question") << QString() << false << 0 << true;
    QTest::newRow("no change, close box: closes without a question") << QString() << true << 0 << true;
    QTest::newRow("changed, Yes: closes") << QStringLiteral("Ana") << false << int(rt::BUTTON_YES) << true;
    QTest::newRow("changed, No: stays on the first field")
        << QStringLiteral("Ana") << false << int(rt::BUTTON_NO) << false;
    QTest::newRow("changed, close box, No: stays") << QStringLiteral("Ana") << true << int(rt::BUTTON_NO) << false;
}

void TestForm::cancelAsksOnlyAfterChange()
{
    QFETCH(QString, typed);
    QFETCH(bool, byCloseBox);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    BoxScript boxes;
    Table table(*m_thread);
    Session s(*m_thread, table, m_history, fw::InsertRecord);
    // Can be checked without waiting because Init() runs inside the Session constructor; the focus
    // below needs the event loop, hence the retrying check.
    QVERIFY(s.form.opened);
    QTRY_VERIFY(s.form.name->hasFocus());
    if (!typed.isEmpty())
        type(s.form.name, typed);
    if (answer)
        boxes.answer(answer);
    // Both ways of leaving must lead to the same question and the same response.
    if (byCloseBox)
        s.form.topLevel()->close();
    else
        QTest::mouseClick(s.form.cancel, Qt::LeftButton);

    if (typed.isEmpty()) {
        QTRY_VERIFY(s.done);
        QVERIFY(boxes.shown().isEmpty());
    } else {
        QTRY_COMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown()[0].text, QStringLiteral("¿Desea Ud.cancelar?"));
        QCOMPARE(boxes.shown()[0].caption, QStringLiteral("Cambios no seran Realizados!"));
        QCOMPARE(boxes.shown()[0].buttons, rt::BUTTON_YES | rt::BUTTON_NO);
    }
    if (closes) {
        QTRY_VERIFY(s.done);
        QCOMPARE(s.response, fw::RequestCancelled);
        QCOMPARE(int(m_thread->GlobalResponse), int(fw::RequestCancelled));
    } else {
        // Lets pending events run first, so that a form closing late would be caught by the next
        // check.
        QTest::qWait(20);
        QVERIFY(!s.done);
        QTRY_VERIFY(s.form.name->hasFocus());
        // The form is still open after No. It is cancelled again with Yes so that the coroutine
        // ends before the Session and the table it refers to are destroyed.
        boxes.answer(rt::BUTTON_YES);
        QTest::mouseClick(s.form.cancel, Qt::LeftButton);
        QTRY_VERIFY(s.done);
    }
    QCOMPARE(stored(), QStringList());
}

void TestForm::confirmationInserts_data()
{
    QTest::addColumn<Confirm>("confirm");
    // Each row is a different route to the same confirmation: a click on the button, Enter pressed
    // in another control, and an event posted without any mouse or key input.
    QTest::newRow("OK pressed") << Confirm([](CustomerForm &f) { QTest::mouseClick(f.ok, Qt::LeftButton); });
    QTest::newRow("Enter in an entry presses the default button")
        << Confirm([](CustomerForm &f) { QTest::keyClick(f.city, Qt::Key_Return); });
    QTest::newRow("an accepted event posted to OK")
        << Confirm([](CustomerForm &f) { f.post(fw::Event::Accepted, f.ok); });
}

void TestForm::confirmationInserts()
{
    QFETCH(Confirm, confirm);
    BoxScript boxes;
    Table table(*m_thread);
    Session s(*m_thread, table, m_history, fw::InsertRecord);
    QTRY_VERIFY(s.form.name->hasFocus());
    type(s.form.name, QStringLiteral("Peña"));
    type(s.form.city, QStringLiteral("Barcelona"));
    // Checked before confirming, to show that the picture cuts the text while typing and not when
    // the record is written.
    QCOMPARE(s.form.city->text(), QStringLiteral("Barce"));
    confirm(s.form);
    QTRY_VERIFY(s.done);
    QCOMPARE(s.response, fw::RequestCompleted);
    QCOMPARE(int(m_thread->GlobalResponse), int(fw::RequestCompleted));
    // The ID was left at 0 by the form, and automatic numbering made it 1. The name also checks
    // that a letter outside ASCII survives the way to the file and back.
    QCOMPARE(stored(), QStringList{QStringLiteral("1 Peña Barce")});
    QVERIFY(boxes.shown().isEmpty());
}

// A field that the window refuses stops the confirmation on that field; nothing is written.
void TestForm::refusedFieldStopsTheConfirmation()
{
    BoxScript boxes;
    Table table(*m_thread);
    // The validation reads the record and not the widget, so it also relies on the entry's text
    // having been moved to the buffer by the time OK is handled.
    Session s(*m_thread, table, m_history, fw::InsertRecord,
              [&](CustomerForm &f) { f.addValidation(f.city, [&table] { return !table.record.CITY.isBlank(); }); });
    QTRY_VERIFY(s.form.name->hasFocus());
    type(s.form.name, QStringLiteral("Ana"));
    QTest::mouseClick(s.form.ok, Qt::LeftButton);
    // The focus moves from the name to the refused field, and the later OK succeeds once the city
    // is no longer blank.
    QTRY_VERIFY(s.form.city->hasFocus());
    QTest::qWait(20);
    QVERIFY(!s.done);
    QCOMPARE(stored(), QStringList());

    type(s.form.city, QStringLiteral("Lima"));
    QTest::mouseClick(s.form.ok, Qt::LeftButton);
    QTRY_VERIFY(s.done);
    QCOMPARE(stored(), QStringList{QStringLiteral("1 Ana Lima")});
}

// A refused insert is told by the manager; the form stays, on its first field, to be corrected.
void TestForm::failedInsertKeepsTheForm()
{
    BoxScript boxes;
    Table table(*m_thread);
    table.record.NAME = "Ana";
    QCOMPARE(table.access.insert(), fw::Benign);
    // Clears the buffer, which still holds the seeded row, so that the form starts on a new record
    // with ID 0.
    table.record = Customer();

    Session s(*m_thread, table, m_history, fw::InsertRecord);
    QTRY_VERIFY(s.form.name->hasFocus());
    // Differs from the stored "Ana" only in case, which is enough for the name key to refuse it.
    type(s.form.name, QStringLiteral("ANA"));
    QTest::mouseClick(s.form.ok, Qt::LeftButton);
    QTRY_COMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown()[0].caption, QStringLiteral("Error Clave Duplicada"));
    QCOMPARE(boxes.shown()[0].text,
             QStringLiteral("Agregar este registro crea una clave duplicada para la clave: Por Nombre"));
    QTRY_VERIFY(s.form.name->hasFocus());
    QVERIFY(!s.done);

    type(s.form.name, QStringLiteral("Eva"));
    QTest::mouseClick(s.form.ok, Qt::LeftButton);
    QTRY_VERIFY(s.done);
    QCOMPARE(s.response, fw::RequestCompleted);
    // Still the one box from the refused attempt: the second insert raised none. The new record
    // gets 2, so the refusal used up no number.
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(stored(), (QStringList{QStringLiteral("1 Ana "), QStringLiteral("2 Eva ")}));
}

void TestForm::changeWritesTheRecord()
{
    BoxScript boxes;
    Table table(*m_thread);
    table.record.NAME = "Ana";
    table.record.CITY = "Lima";
    QCOMPARE(table.access.insert(), fw::Benign);
    // Emptied and fetched again by ID, so the values the form shows come from the file and not
    // from what the test assigned.
    table.record = Customer();
    table.record.ID = 1;
    QCOMPARE(table.access.Fetch(0), fw::Benign);

    Session s(*m_thread, table, m_history, fw::ChangeRecord);
    QCOMPARE(s.form.name->text(), QStringLiteral("Ana"));
    QCOMPARE(s.form.id->text(), QStringLiteral("1"));
    type(s.form.city, QStringLiteral("Quito"));
    QTest::mouseClick(s.form.ok, Qt::LeftButton);
    QTRY_VERIFY(s.done);
    QCOMPARE(s.response, fw::RequestCompleted);
    // The name was not touched and must come back unchanged beside the new city.
    QCOMPARE(stored(), QStringList{QStringLiteral("1 Ana Quito")});
}

void TestForm::deleteAsksAndOpensNoWindow_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("response");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("Yes deletes") << int(rt::BUTTON_YES) << int(fw::RequestCompleted) << QStringList();
    QTest::newRow("No keeps it") << int(rt::BUTTON_NO) << int(fw::RequestCancelled)
                                 << QStringList{QStringLiteral("1 Ana ")};
}

void TestForm::deleteAsksAndOpensNoWindow()
{
    QFETCH(int, answer);
    QFETCH(int, response);
    QFETCH(QStringList, left);
    BoxScript boxes;
    Table table(*m_thread);
    table.record.NAME = "Ana";
    QCOMPARE(table.access.insert(), fw::Benign);

    // Queued before the Session is made, since the question is asked and answered inside its
    // constructor. The buffer still holds the record just inserted, and that is the one deleted.
    boxes.answer(answer);
    Session s(*m_thread, table, m_history, fw::DeleteRecord);
    QVERIFY(s.done);
    QVERIFY(!s.form.opened);
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("¿ Está seguro que desea eliminar el registro seleccionado?")});
    QCOMPARE(int(s.response), response);
    QCOMPARE(int(m_thread->GlobalResponse), response);
    QCOMPARE(stored(), left);
}

// The record went meanwhile: the delete fails, and the user is asked whether to try again.
void TestForm::failedDeleteOffersRetry()
{
    BoxScript boxes;
    Table table(*m_thread);
    table.record.NAME = "Ana";
    QCOMPARE(table.access.insert(), fw::Benign);
    {
        // A second thread object with its own handle deletes row 1, while the first table's buffer
        // goes on holding it. The inner scope closes that handle before the form runs.
        TestThread other;
        Table elsewhere(other);
        elsewhere.record.ID = 1;
        QCOMPARE(elsewhere.access.Fetch(0), fw::Benign);
        QCOMPARE(elsewhere.access.deleteRecord(), fw::Benign);
    }
    // In order: confirm the delete, dismiss the failure notice, try again, dismiss the second
    // notice, give up. Each failed attempt therefore shows two boxes after the first question,
    // five in all.
    boxes.answer({rt::BUTTON_YES, rt::BUTTON_OK, rt::BUTTON_YES, rt::BUTTON_OK, rt::BUTTON_NO});
    Session s(*m_thread, table, m_history, fw::DeleteRecord);
    QVERIFY(s.done);
    QCOMPARE(boxes.captions(),
             (QStringList{QStringLiteral("Confirmar Borrado"), QStringLiteral("Registro no fue Borrado"),
                          QStringLiteral("Error en Borrar Registro"), QStringLiteral("Registro no fue Borrado"),
                          QStringLiteral("Error en Borrar Registro")}));
    // Index 2 is the retry question. It offers Cancel as well and makes it the default, unlike the
    // plain Yes and No of the cancel question.
    QCOMPARE(boxes.shown()[2].buttons, rt::BUTTON_YES | rt::BUTTON_NO | rt::BUTTON_CANCEL);
    QCOMPARE(boxes.shown()[2].defaultButton, int(rt::BUTTON_CANCEL));
    QCOMPARE(s.response, fw::RequestCancelled);
}

void TestForm::cancelOffersSaving_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("Yes saves") << int(rt::BUTTON_YES) << true << QStringList{QStringLiteral("1 Ana ")};
    QTest::newRow("No closes without saving") << int(rt::BUTTON_NO) << true << QStringList();
    QTest::newRow("Cancel goes back to the form") << int(rt::BUTTON_CANCEL) << false << QStringList();
}

void TestForm::cancelOffersSaving()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(QStringList, rows);
    BoxScript boxes;
    Table table(*m_thread);
    // With both flags set, a changed form offers to save instead of asking whether to abandon the
    // changes, so message 38 appears and not message 10.
    Session s(*m_thread, table, m_history, fw::InsertRecord,
              [](CustomerForm &f) { f.CancelAction = fw::CancelSave | fw::CancelQuery; });
    QTRY_VERIFY(s.form.name->hasFocus());
    type(s.form.name, QStringLiteral("Ana"));
    boxes.answer(answer);
    QTest::mouseClick(s.form.cancel, Qt::LeftButton);
    QTRY_COMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown()[0].text, QStringLiteral("¿ Desea guardar los cambios?"));
    QCOMPARE(boxes.shown()[0].buttons, rt::BUTTON_YES | rt::BUTTON_NO | rt::BUTTON_CANCEL);
    QCOMPARE(boxes.shown()[0].defaultButton, int(rt::BUTTON_CANCEL));
    if (closes) {
        QTRY_VERIFY(s.done);
        // Saving from this question counts as a completed request, even though the user pressed
        // Cancel to get there.
        QCOMPARE(s.response, answer == rt::BUTTON_YES ? fw::RequestCompleted : fw::RequestCancelled);
    } else {
        QTRY_VERIFY(s.form.name->hasFocus());
        QTest::qWait(20);
        QVERIFY(!s.done);
        // After Cancel the form is open again. Closing it by the close box and answering No ends
        // the coroutine without writing, so no rows are expected.
        s.form.topLevel()->close();
        boxes.answer(rt::BUTTON_NO);
        QTRY_VERIFY(s.done);
    }
    QCOMPARE(stored(), rows);
}

// Ctrl+H in a field puts back what that field held in the record last confirmed on this thread.
void TestForm::historyKeyBringsBackTheLastRecord()
{
    BoxScript boxes;
    Table table(*m_thread);
    {
        Session first(*m_thread, table, m_history, fw::InsertRecord);
        QTRY_VERIFY(first.form.name->hasFocus());
        type(first.form.name, QStringLiteral("Ana"));
        type(first.form.city, QStringLiteral("Lima"));
        QTest::mouseClick(first.form.ok, Qt::LeftButton);
        QTRY_VERIFY(first.done);
    }
    // Without this the second form would start with the first one's values in its buffer, and the
    // history key would prove nothing.
    table.record = Customer();
    Session second(*m_thread, table, m_history, fw::InsertRecord);
    QTRY_VERIFY(second.form.name->hasFocus());
    QCOMPARE(second.form.name->text(), QString());
    QTest::keyClick(second.form.name, Qt::Key_H, Qt::ControlModifier);
    QTRY_COMPARE(second.form.name->text(), QStringLiteral("Ana"));
    // The key restores only the field it is pressed in; the city stays empty until its own turn.
    QCOMPARE(second.form.city->text(), QString());
    // The recalled text must reach the record too, not just the widget, or a confirmation would
    // write a blank name.
    QCOMPARE(table.record.NAME.text(), QStringLiteral("Ana"));
    second.form.city->setFocus();
    QTest::keyClick(second.form.city, Qt::Key_H, Qt::ControlModifier);
    QTRY_COMPARE(second.form.city->text(), QStringLiteral("Lima"));
    QCOMPARE(table.record.CITY.text(), QStringLiteral("Lima"));
    // Recalled text counts as a change, so cancelling asks the question although nothing was
    // typed. Only the first form's record may remain in the file.
    boxes.answer(rt::BUTTON_YES);
    QTest::mouseClick(second.form.cancel, Qt::LeftButton);
    QTRY_VERIFY(second.done);
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("¿Desea Ud.cancelar?")});
    QCOMPARE(stored(), (QStringList{QStringLiteral("1 Ana Lima")}));
}

// A caller that primed the record has added it already; cancelling the form takes it back.
void TestForm::cancelledInsertTakesBackThePrimedRecord()
{
    BoxScript boxes;
    Table table(*m_thread);
    // Writes a numbered but otherwise blank row at once, so the table already holds ID 1 before
    // the form opens.
    QCOMPARE(table.access.primeRecord(), fw::Benign);
    QCOMPARE(stored(), QStringList{QStringLiteral("1  ")});
    Session s(*m_thread, table, m_history, fw::InsertRecord);
    QTRY_VERIFY(s.form.name->hasFocus());
    QCOMPARE(s.form.id->text(), QStringLiteral("1"));
    QTest::mouseClick(s.form.cancel, Qt::LeftButton);
    QTRY_VERIFY(s.done);
    // Priming alone is not a change by the user: the form closes without a question, yet the row
    // added beforehand must be gone.
    QVERIFY(boxes.shown().isEmpty());
    QCOMPARE(stored(), QStringList());
}

// Supplies main() and runs the private slots of the class. Because that class is declared in this
// source file, the moc output is included after it.
QTEST_MAIN(TestForm)
#include "tst_form.moc"
