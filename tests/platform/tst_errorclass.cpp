/*
 * Raises messages from a table and checks the text, icon, buttons and result they give, without
 * putting a window on the screen. A handler installed before each test records what the box would
 * show and returns a prepared answer. A test puts the entry under test into the table, leaves
 * file, field and error values on a thread's status, raises the message and then reads the
 * recorded boxes in order. One table object serves two simulated threads, and the status passed to
 * a call says which thread it is for. The values must be in place before the raise, because the
 * text is composed for the box at that moment.
 */
#include "platform/framework/messages/ErrorClass.h"
#include "platform/runtime/MessageBox.h"

#include "common/TestThread.h"

#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

namespace {

// What the scripted message box was shown.
struct Shown {
    QString caption;
    QString text;
    int icon = -1;
    int buttons = 0;
    int defaultButton = 0;
};

// The values a failed operation leaves for the placeholders.
struct Details {
    // Rows fill this with designated initializers, which C++ accepts only in declaration order, so
    // moving a field breaks the rows that name it. The defaults let a row name just the values it
    // is about.
    QString file = {};
    QString field = {};
    QString key = {};
    QString message = {};
    int errorCode = 0;
    QString errorText = {};
    QString driverCode = {};
    QString driverText = {};
    QString procedure = {};
};

enum : fw::MessageId { PreviousId = 1, ProbeId = 2, OtherId = 3 };

// The first text has no placeholder, so it is a known value for %Previous. The second is replaced
// by most tests through setProbe(). The third shows four values at once, with slashes that keep
// empty ones visible.
const fw::ErrorEntry kTable[] = {
    {PreviousId, fw::Notify, QStringLiteral("Anterior"), QStringLiteral("Texto anterior")},
    {ProbeId, fw::Notify, QStringLiteral("Prueba"), QStringLiteral("%File")},
    {OtherId, fw::Notify, QStringLiteral("Otro"), QStringLiteral("%File/%Field/%ErrorText/%Previous")},
};

} // namespace

// Lets a data row carry the struct in a QVariant. The macro has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Details)

// A way of raising a message for the status given.
using Raise = std::function<void(fw::ErrorClass &, fw::ErrorStatusClass &)>;
// A row can then hold a lambda, so capturing() checks three ways of raising with one body.
Q_DECLARE_METATYPE(Raise)

class TestErrorClass : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every test function and, for those with data,
    // around every row, so no row sees the boxes of the one before.
    void init();
    void cleanup();

    void composition_data();
    void composition();
    void severity_data();
    void severity();
    void messageTakesCallersButtons_data();
    void messageTakesCallersButtons();
    void silentAnswersDefault();
    void capturing_data();
    void capturing();
    void previousIsPerThread();
    void procedureNamesPerThread();
    void twoThreadsKeepTheirOwnDetails();
    void laterEntryReplacesSameId();
    void killReleasesTheTable();

private:
    void setProbe(fw::Level severity, const QString &title, const QString &text);
    void apply(fw::ErrorStatusClass &status, TestThread &thread, const Details &details);

    // One object for the whole run, so its table has to be filled in init() and released in
    // cleanup() rather than by construction.
    fw::ErrorClass m_errors;
    std::unique_ptr<TestThread> m_thread1;
    std::unique_ptr<TestThread> m_thread2;
    QList<Shown> m_shown;
    // The button the scripted box returns; 0 plays a box closed without a button. It stays in
    // force for later boxes until a test or init() changes it.
    int m_answer = rt::BUTTON_OK;
    // Runs once while the next box counts as open: after the box is recorded, before its answer is
    // returned.
    std::function<void()> m_whileShowing;
};

// The threads are made first because Init() takes the status of the first one. The handler goes in
// last, when the list and the answer it uses are fresh.
void TestErrorClass::init()
{
    m_thread1 = std::make_unique<TestThread>();
    m_thread2 = std::make_unique<TestThread>();
    m_errors.Init(m_thread1->status, kTable);
    m_shown.clear();
    m_answer = rt::BUTTON_OK;
    m_whileShowing = nullptr;
    rt::setMessageBoxHandler([this](const rt::MessageBoxRequest &r) {
        // Recorded before the step below runs, so a box raised by that step comes after this one
        // in the list.
        m_shown.append({r.caption, r.text, int(r.icon), r.buttons, r.defaultButton});
        // The member is emptied before the step is called. A box raised inside the step therefore
        // finds no step to run, and the nesting ends at two boxes instead of recursing.
        if (auto step = std::exchange(m_whileShowing, nullptr))
            step();
        return m_answer;
    });
}

// Undoes init() in reverse order. The handler captures this object, so it must not stay installed,
// and the threads' statuses still exist while Kill() runs.
void TestErrorClass::cleanup()
{
    rt::setMessageBoxHandler({});
    m_errors.Kill();
    m_thread1.reset();
    m_thread2.reset();
}

// Adds an entry under an id the table already has, which replaces the one from kTable. The span
// views a local variable, so it is valid only during the call.
void TestErrorClass::setProbe(fw::Level severity, const QString &title, const QString &text)
{
    const fw::ErrorEntry entry{ProbeId, severity, title, text};
    m_errors.AddErrors(std::span(&entry, 1));
}

// Leaves a failed operation's values on one thread. The message value is not among them:
// composition() hands it to ThrowMessage() itself.
void TestErrorClass::apply(fw::ErrorStatusClass &status, TestThread &thread, const Details &details)
{
    m_errors.SetFile(status, details.file);
    m_errors.SetField(status, details.field);
    m_errors.SetKey(status, details.key);
    thread.lastError() = {details.errorCode, details.errorText, details.driverCode, details.driverText};
    // Names stack up, and the call without a name takes one off, so a row without a procedure
    // makes no call at all.
    if (!details.procedure.isEmpty())
        m_errors.SetProcedureName(status, details.procedure);
}

void TestErrorClass::composition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Details>("details");
    QTest::addColumn<QString>("expected");

    // As long as the limit for one value, so each %File adds exactly 255 characters to the
    // composed text.
    const QString a255(255, QLatin1Char('a'));

    // %Category has no value here, hence the two bars side by side before the previous message's
    // text.
    QTest::newRow("every placeholder")
        << QStringLiteral("%FileErrorCode|%FileError|%File|%Key|%ErrorCode|%Error|%Message|%Field|"
                          "%Procedure|%Category|%Previous")
        << Details{.file = "PEO",
                   .field = "Orden",
                   .key = "PEO:KeyId",
                   .message = "1",
                   .errorCode = 5,
                   .errorText = "Acceso denegado",
                   .driverCode = "8",
                   .driverText = "readonly",
                   .procedure = "Browsepeople"}
        << QStringLiteral("8|readonly|PEO|PEO:KeyId|5|Acceso denegado|1|Orden|Browsepeople||Texto anterior");
    QTest::newRow("letter case") << QStringLiteral("%FILE, %file, %FiLe y %field")
                                 << Details{.file = "USXMN", .field = "Accion"}
                                 << QStringLiteral("USXMN, USXMN, USXMN y Accion");
    // The longer name has to win. Were %File matched first, the first bracket would read
    // [PEOError].
    QTest::newRow("FileError is not File followed by Error")
        << QStringLiteral("[%FileError] [%FileErrorCode] [%File]")
        << Details{.file = "PEO", .driverCode = "11", .driverText = "database disk image is malformed"}
        << QStringLiteral("[database disk image is malformed] [11] [PEO]");
    QTest::newRow("ErrorCode and Error are not ErrorText")
        << QStringLiteral("%ErrorCode %Error") << Details{.errorCode = 43, .errorText = "Registro retenido"}
        << QStringLiteral("43 Registro retenido");
    // The value differs from its placeholder only in case, and the text keeps its own spelling:
    // %File stays, where plain substitution would give %FILE.
    QTest::newRow("table named like its placeholder")
        << QStringLiteral("Archivo (%File) no pudo ser abierto.") << Details{.file = "%FILE"}
        << QStringLiteral("Archivo (%File) no pudo ser abierto.");
    // Each %File is replaced once; the %File that arrives inside the value is not expanded again.
    QTest::newRow("value holding its own placeholder")
        << QStringLiteral("%File y %File") << Details{.file = "x%Filex"} << QStringLiteral("x%Filex y x%Filex");
    QTest::newRow("value holding a later placeholder")
        << QStringLiteral("%File: %Message") << Details{.file = "%Message", .message = "hola"}
        << QStringLiteral("%Message: hola");
    // Putting "age" after "%Mess" spells %Message, but a placeholder that arises only through
    // substitution stays as text, so "hola" does not appear.
    QTest::newRow("text and value forming a placeholder")
        << QStringLiteral("%Mess%File") << Details{.file = "age", .message = "hola"} << QStringLiteral("%Message");
    // With code 5 the runtime's own text and code are used, although the driver left values too.
    // The next rows show codes 90 and 100 choosing the driver's.
    QTest::newRow("runtime error text") << QStringLiteral("Error: (%ErrorText).")
                                        << Details{.errorCode = 5,
                                                   .errorText = "Acceso denegado",
                                                   .driverCode = "8",
                                                   .driverText = "readonly"}
                                        << QStringLiteral("Error: (Acceso denegado (5)).");
    QTest::newRow("driver error text with code 90")
        << QStringLiteral("Error: (%ErrorText).")
        << Details{.errorCode = 90,
                   .errorText = "Error del controlador",
                   .driverCode = "11",
                   .driverText = "database disk image is malformed"}
        << QStringLiteral("Error: (database disk image is malformed (11)).");
    QTest::newRow("driver error text with code 100") << QStringLiteral("Error: (%ErrorText).")
                                                     << Details{.errorCode = 100,
                                                                .errorText = "Error del controlador",
                                                                .driverCode = "10",
                                                                .driverText = "disk I/O error"}
                                                     << QStringLiteral("Error: (disk I/O error (10)).");
    // With an empty driver code the parentheses are left out altogether, not shown empty.
    QTest::newRow("driver error without a code of its own")
        << QStringLiteral("Error: %ErrorText.")
        << Details{.errorCode = 90, .errorText = "Error del controlador", .driverText = "PEO.db is not a file"}
        << QStringLiteral("Error: PEO.db is not a file.");
    QTest::newRow("driver text holding a placeholder")
        << QStringLiteral("%ErrorText en %Field")
        << Details{.field = "Orden", .errorCode = 90, .driverCode = "1", .driverText = "no such column %Field"}
        << QStringLiteral("no such column %Field (1) en Orden");
    // An empty text, a blank and the code 0 in parentheses give " (0)" inside the entry's own
    // parentheses.
    QTest::newRow("no error yet") << QStringLiteral("Error: (%ErrorText).") << Details{}
                                  << QStringLiteral("Error: ( (0)).");
    QTest::newRow("unknown placeholders and lone percent")
        << QStringLiteral("%Foo al 100% %") << Details{.file = "PEO"} << QStringLiteral("%Foo al 100% %");
    // Five values of 300 characters come out as 255 each. With the four bars that makes 1279,
    // below the limit for the whole text, so only the clipping of single values shows.
    QTest::newRow("values clipped at 255 characters") << QStringLiteral("%File|%Field|%Key|%Message|%Error")
                                                      << Details{.file = QString(300, 'f'),
                                                                 .field = QString(300, 'c'),
                                                                 .key = QString(300, 'k'),
                                                                 .message = QString(300, 'm'),
                                                                 .errorText = QString(300, 'e')}
                                                      << QString(255, 'f') + '|' + QString(255, 'c') + '|'
            + QString(255, 'k') + '|' + QString(255, 'm') + '|' + QString(255, 'e');
    // Seven names take 7 * 255 = 1785 characters, so the eighth is cut to its first 215 and
    // nothing of the message is left.
    QTest::newRow("cut at 2000 characters")
        << QStringLiteral("%File%File%File%File%File%File%File%File%File%Message")
        << Details{.file = a255, .message = "fin"} << (a255.repeated(7) + a255.left(2000 - 7 * 255));
    // 1785 characters of names and 215 of message make exactly 2000: the last character must
    // survive, and 215 is below the limit for one value.
    QTest::newRow("exactly 2000 characters") << QStringLiteral("%File%File%File%File%File%File%File%Message")
                                             << Details{.file = a255, .message = QString(2000 - 7 * 255, 'm')}
                                             << (a255.repeated(7) + QString(2000 - 7 * 255, 'm'));
}

void TestErrorClass::composition()
{
    QFETCH(QString, text);
    QFETCH(Details, details);
    QFETCH(QString, expected);

    setProbe(fw::Notify, QStringLiteral("Prueba"), text);
    // Gives %Previous a value. It also shows a box, which is why two are expected below and the
    // last one is compared.
    m_errors.Throw(m_thread1->status, PreviousId);
    apply(m_thread1->status, *m_thread1, details);
    m_errors.ThrowMessage(m_thread1->status, ProbeId, details.message);

    QCOMPARE(m_shown.size(), 2);
    QCOMPARE(m_shown.last().text, expected);
    // Composing again after the box has closed gives the same text, %Previous included, so showing
    // a message does not yet make it its own previous one.
    QCOMPARE(m_errors.SubsString(m_thread1->status), expected);
}

void TestErrorClass::severity_data()
{
    QTest::addColumn<int>("severity");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("result");

    const int yesNo = rt::BUTTON_YES | rt::BUTTON_NO;
    const int warning = int(rt::Icon::Exclamation);
    const int information = int(rt::Icon::Asterisk);

    // Without a box the icon and button columns are not compared; their values here are only
    // fillers.
    QTest::newRow("benign shows nothing") << int(fw::Benign) << 0 << false << -1 << 0 << 0 << int(fw::Benign);
    QTest::newRow("user answered yes") << int(fw::User) << int(rt::BUTTON_YES) << true << warning << yesNo
                                       << int(rt::BUTTON_YES) << int(fw::Benign);
    QTest::newRow("user answered no") << int(fw::User) << int(rt::BUTTON_NO) << true << warning << yesNo
                                      << int(rt::BUTTON_YES) << int(fw::Cancel);
    // Closing the box returns 0, which counts as a refusal just as No does.
    QTest::newRow("user closed the box") << int(fw::User) << 0 << true << warning << yesNo << int(rt::BUTTON_YES)
                                         << int(fw::Cancel);
    QTest::newRow("cancel answered yes") << int(fw::Cancel) << int(rt::BUTTON_YES) << true << warning << yesNo
                                         << int(rt::BUTTON_YES) << int(fw::Benign);
    QTest::newRow("cancel answered no") << int(fw::Cancel) << int(rt::BUTTON_NO) << true << warning << yesNo
                                        << int(rt::BUTTON_YES) << int(fw::Cancel);
    QTest::newRow("cancel closed the box")
        << int(fw::Cancel) << 0 << true << warning << yesNo << int(rt::BUTTON_YES) << int(fw::Cancel);
    QTest::newRow("notify") << int(fw::Notify) << int(rt::BUTTON_OK) << true << information << int(rt::BUTTON_OK)
                            << int(rt::BUTTON_OK) << int(fw::Notify);
}

void TestErrorClass::severity()
{
    QFETCH(int, severity);
    QFETCH(int, answer);
    QFETCH(bool, shown);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, result);

    setProbe(fw::Level(severity), QStringLiteral("Confirmar Borrado"), QStringLiteral("¿Borrar de %File?"));
    m_errors.SetFile(m_thread1->status, QStringLiteral("PEO"));
    m_answer = answer;

    // A failed comparison leaves the function, so the check of the count also guards the access to
    // the first box below.
    QCOMPARE(int(m_errors.Throw(m_thread1->status, ProbeId)), result);
    QCOMPARE(m_shown.size(), shown ? 1 : 0);
    if (shown) {
        QCOMPARE(m_shown[0].caption, QStringLiteral("Confirmar Borrado"));
        QCOMPARE(m_shown[0].text, QStringLiteral("¿Borrar de PEO?"));
        QCOMPARE(m_shown[0].icon, icon);
        QCOMPARE(m_shown[0].buttons, buttons);
        QCOMPARE(m_shown[0].defaultButton, defaultButton);
    }
}

// The three levels differ, yet the expected result is in each case the button itself: Message()
// returns the answer, not a level.
void TestErrorClass::messageTakesCallersButtons_data()
{
    QTest::addColumn<int>("severity");
    QTest::addColumn<int>("answer");

    QTest::newRow("notify entry answered no") << int(fw::Notify) << int(rt::BUTTON_NO);
    QTest::newRow("benign entry answered cancel") << int(fw::Benign) << int(rt::BUTTON_CANCEL);
    QTest::newRow("fatal entry answered yes") << int(fw::Fatal) << int(rt::BUTTON_YES);
}

void TestErrorClass::messageTakesCallersButtons()
{
    QFETCH(int, severity);
    QFETCH(int, answer);

    setProbe(fw::Level(severity), QStringLiteral("Guardar"), QStringLiteral("¿Guardar %File?"));
    m_errors.SetFile(m_thread1->status, QStringLiteral("IDCAMPOS"));
    m_answer = answer;
    const int buttons = rt::BUTTON_YES | rt::BUTTON_NO | rt::BUTTON_CANCEL;

    QCOMPARE(m_errors.Message(m_thread1->status, ProbeId, buttons, rt::BUTTON_CANCEL), answer);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].caption, QStringLiteral("Guardar"));
    QCOMPARE(m_shown[0].text, QStringLiteral("¿Guardar IDCAMPOS?"));
    // The warning icon appears for the notify entry too, which Throw() shows with the information
    // icon.
    QCOMPARE(m_shown[0].icon, int(rt::Icon::Exclamation));
    QCOMPARE(m_shown[0].buttons, buttons);
    QCOMPARE(m_shown[0].defaultButton, int(rt::BUTTON_CANCEL));
}

// The prepared answer is the opposite of the default both times, so the result shows where it came
// from: No from Message() while the box would say Yes, then Benign from Throw() where No would
// give Cancel. Nothing here turns silence off again, so the tests that follow rely on Kill() or
// Init() to do it.
void TestErrorClass::silentAnswersDefault()
{
    m_errors.setSilent(true);
    m_answer = rt::BUTTON_YES;
    QCOMPARE(m_errors.Message(m_thread1->status, ProbeId, rt::BUTTON_YES | rt::BUTTON_NO, rt::BUTTON_NO),
             int(rt::BUTTON_NO));
    m_answer = rt::BUTTON_NO;
    setProbe(fw::User, QStringLiteral("Pregunta"), QStringLiteral("¿Seguir?"));
    QCOMPARE(m_errors.Throw(m_thread1->status, ProbeId), fw::Benign);
    QVERIFY(m_shown.isEmpty());
}

void TestErrorClass::capturing_data()
{
    QTest::addColumn<Raise>("raise");
    QTest::addColumn<QString>("expected");

    // Throw() reads the thread's last error as it raises, so it shows code 43. The other two keep
    // what SetErrors() stored, code 5. The closing slash is an empty %Previous.
    QTest::newRow("Throw takes the newest error")
        << Raise([](fw::ErrorClass &e, fw::ErrorStatusClass &s) { e.Throw(s, OtherId); })
        << QStringLiteral("PEO/Id/Registro retenido (43)/");
    QTest::newRow("ThrowCaptured keeps the failed operation's")
        << Raise([](fw::ErrorClass &e, fw::ErrorStatusClass &s) { e.throwCaptured(s, OtherId); })
        << QStringLiteral("PEO/Id/Acceso denegado (5)/");
    QTest::newRow("Message keeps the failed operation's") << Raise([](fw::ErrorClass &e, fw::ErrorStatusClass &s) {
        e.Message(s, OtherId, rt::BUTTON_OK, rt::BUTTON_OK);
    }) << QStringLiteral("PEO/Id/Acceso denegado (5)/");
}

void TestErrorClass::capturing()
{
    QFETCH(Raise, raise);
    QFETCH(QString, expected);

    m_errors.SetFile(m_thread1->status, QStringLiteral("PEO"));
    m_errors.SetField(m_thread1->status, QStringLiteral("Id"));
    m_thread1->lastError() = {5, QStringLiteral("Acceso denegado"), {}, {}};
    // Stores the first error on the status. The next line then overwrites the thread's last error,
    // as a later operation would, so the two sources hold different values when the message is
    // raised.
    m_errors.SetErrors(m_thread1->status);
    m_thread1->lastError() = {43, QStringLiteral("Registro retenido"), {}, {}};

    raise(m_errors, m_thread1->status);

    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].text, expected);
}

// Raises on the two threads in turn. With one previous message for both, the last box would show
// the text of OtherId, raised just before on the second thread, instead of "Texto anterior".
void TestErrorClass::previousIsPerThread()
{
    setProbe(fw::Notify, QStringLiteral("Prueba"), QStringLiteral("antes: [%Previous]"));
    m_errors.throwCaptured(m_thread1->status, ProbeId);
    m_errors.throwCaptured(m_thread1->status, PreviousId);
    m_errors.throwCaptured(m_thread2->status, PreviousId);
    m_errors.throwCaptured(m_thread2->status, OtherId);
    m_errors.throwCaptured(m_thread1->status, ProbeId);

    QCOMPARE(m_shown.size(), 5);
    QCOMPARE(m_shown[0].text, QStringLiteral("antes: []"));
    // File and field are empty, the error text is " (0)" and the previous message is the second
    // thread's own.
    QCOMPARE(m_shown[3].text, QStringLiteral("// (0)/Texto anterior"));
    QCOMPARE(m_shown[4].text, QStringLiteral("antes: [Texto anterior]"));
}

void TestErrorClass::procedureNamesPerThread()
{
    setProbe(fw::Notify, QStringLiteral("Prueba"), QStringLiteral("en %Procedure"));
    // Boxes pile up in the list during this test, so the newest one is read. The message is raised
    // on the status given, which decides whose procedure name appears.
    auto shownOn = [this](fw::ErrorStatusClass &status) {
        m_errors.throwCaptured(status, ProbeId);
        return m_shown.last().text;
    };

    QCOMPARE(shownOn(m_thread1->status), QStringLiteral("en "));
    m_errors.SetProcedureName(m_thread1->status, QStringLiteral("Main"));
    m_errors.SetProcedureName(m_thread2->status, QStringLiteral("Browsepeople"));
    m_errors.SetProcedureName(m_thread1->status, QStringLiteral("CatCargarDatos"));
    m_errors.SetProcedureName(m_thread2->status, QStringLiteral("ReportePeople"));
    QCOMPARE(shownOn(m_thread1->status), QStringLiteral("en CatCargarDatos"));
    QCOMPARE(shownOn(m_thread2->status), QStringLiteral("en ReportePeople"));

    // Without a name the call drops the newest one, so the second thread is back at "Browsepeople"
    // while the first keeps its own.
    m_errors.SetProcedureName(m_thread2->status);
    QCOMPARE(shownOn(m_thread1->status), QStringLiteral("en CatCargarDatos"));
    QCOMPARE(shownOn(m_thread2->status), QStringLiteral("en Browsepeople"));

    m_errors.SetProcedureName(m_thread1->status);
    QCOMPARE(shownOn(m_thread1->status), QStringLiteral("en Main"));
    // One name is left on the second thread, so the second of these calls finds none to drop. It
    // must do nothing, and must not touch the first thread's "Main".
    m_errors.SetProcedureName(m_thread2->status);
    m_errors.SetProcedureName(m_thread2->status);
    QCOMPARE(shownOn(m_thread2->status), QStringLiteral("en "));
    QCOMPARE(shownOn(m_thread1->status), QStringLiteral("en Main"));
}

// The second thread raises while the first one's box is on the screen: each
// box shows its own thread's values. A lock kept while a box shows would hang here.
void TestErrorClass::twoThreadsKeepTheirOwnDetails()
{
    m_errors.SetFile(m_thread1->status, QStringLiteral("USUSU"));
    m_errors.SetField(m_thread1->status, QStringLiteral("Usuario"));
    m_thread1->lastError() = {5, QStringLiteral("Acceso denegado"), {}, {}};

    // Runs inside the handler while the first thread's Throw() waits for its answer, so the second
    // thread's values are written and shown in the middle of that call.
    m_whileShowing = [this] {
        m_errors.SetFile(m_thread2->status, QStringLiteral("MENUS"));
        m_errors.SetField(m_thread2->status, QStringLiteral("Id. Menu"));
        m_thread2->lastError() = {90, QStringLiteral("Error del controlador"), QStringLiteral("11"),
                                  QStringLiteral("database disk image is malformed")};
        QCOMPARE(m_errors.Throw(m_thread2->status, OtherId), fw::Notify);
    };
    QCOMPARE(m_errors.Throw(m_thread1->status, OtherId), fw::Notify);
    // Raised again after both threads have written their values, to show that neither overwrote
    // the other's.
    m_errors.Throw(m_thread1->status, OtherId);
    m_errors.Throw(m_thread2->status, OtherId);

    const QString first = QStringLiteral("USUSU/Usuario/Acceso denegado (5)/");
    const QString second = QStringLiteral("MENUS/Id. Menu/database disk image is malformed (11)/");
    QCOMPARE(m_shown.size(), 4);
    QCOMPARE(m_shown[0].text, first);
    QCOMPARE(m_shown[1].text, second);
    // %Previous gives the earlier entry's text as it stands in the table, with its placeholders
    // not filled in, and they are not expanded after insertion either.
    QCOMPARE(m_shown[2].text, first + QStringLiteral("%File/%Field/%ErrorText/%Previous"));
    QCOMPARE(m_shown[3].text, second + QStringLiteral("%File/%Field/%ErrorText/%Previous"));
}

void TestErrorClass::laterEntryReplacesSameId()
{
    setProbe(fw::User, QStringLiteral("Nuevo título"), QStringLiteral("Nuevo texto"));
    m_answer = rt::BUTTON_NO;
    // The replaced entry had level Notify and would return that. Cancel, the result of answering
    // No to a User message, shows that the level was replaced along with the texts.
    QCOMPARE(m_errors.Throw(m_thread1->status, ProbeId), fw::Cancel);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].caption, QStringLiteral("Nuevo título"));
    QCOMPARE(m_shown[0].text, QStringLiteral("Nuevo texto"));
}

void TestErrorClass::killReleasesTheTable()
{
    QVERIFY(m_errors.isInitialised());
    m_errors.Kill();
    QVERIFY(!m_errors.isInitialised());
    // The object can be filled again after Kill(). Raising a message proves the entries are back,
    // not just the flag.
    m_errors.Init(m_thread1->status, kTable);
    QVERIFY(m_errors.isInitialised());
    QCOMPARE(m_errors.Throw(m_thread1->status, PreviousId), fw::Notify);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].text, QStringLiteral("Texto anterior"));
}

// Starts a QCoreApplication, without a GUI; the scripted handler is what makes raising messages
// possible here.
QTEST_GUILESS_MAIN(TestErrorClass)
#include "tst_errorclass.moc"
