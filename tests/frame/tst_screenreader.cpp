// What a screen reader speaks: every control a user can reach has a name, in
// the frame and the windows it starts, the people picker, the record form,
// the field-map form, the field picker and a form built with the framework's
// controls; message boxes are read with their caption and text; the popup
// menu of every list is found from the application down, as the frame's
// menus are, with its entries named. Read through Qt's accessibility
// interface, as a reader reads it.

#include "common/Fixture.h"

#include "core/Globals.h"
#include "core/Procedure.h"
#include "core/Thread.h"
#include "frame/Main.h"
#include "loader/CatCargarDatos.h"
#include "loader/FormaPeople.h"
#include "loader/UpdateIDCAMPOS.h"
#include "loader/WinCampos.h"
#include "people/Browsepeople.h"
#include "people/SeleccionarPeople.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/FrameRegistry.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/FixedString.h"
#include "platform/runtime/MessageBox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Main runs inside this coroutine, so done turns true when the frame's procedure has ended and not
// before. Both parameters are references and are used after the first suspension, so the thread
// and the flag must outlive the run; the test keeps them as members.
QCoro::Task<> runMain(Thread &t, bool &done)
{
    co_await Main(t);
    done = true;
}

// An object without an accessible interface, a null one included, gives an empty string. A control
// that findChild did not find therefore shows up as a failed comparison of names and not as a
// crash.
QString spokenName(QObject *o)
{
    const QAccessibleInterface *a = QAccessible::queryAccessibleInterface(o);
    return a ? a->text(QAccessible::Name) : QString();
}

QString spokenDescription(QObject *o)
{
    const QAccessibleInterface *a = QAccessible::queryAccessibleInterface(o);
    return a ? a->text(QAccessible::Description) : QString();
}

// The unnamed controls by their design names, for a failure that says what to name.
QStringList unnamed(QWidget *window)
{
    // An entry looks like "?BCAMPO (QPushButton)". aControlNothingNamesIsFound compares that text
    // literally, so a change of the format has to be made there too; the other tests expect the
    // list to be empty.
    QStringList names;
    for (const QWidget *w : fw::Controls::unnamed(window))
        names << QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
    return names;
}

// The reader's way to the object: down from the application, through
// windows, menu bars and menus, as a reader walks what it can be told of.
// The cells of a list are not where a menu lies, and are passed by.
QAccessibleInterface *reached(QAccessibleInterface *from, const QObject *target, int depth = 0)
{
    // child() may return null, and the depth limit of 40 ends the walk should the tree ever lead
    // back into itself.
    if (!from || depth > 40)
        return nullptr;
    // The match is by object identity and comes before the look at the role, so a target that is
    // itself a list or a table would still be found.
    if (from->object() == target)
        return from;
    const QAccessible::Role role = from->role();
    if (role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree)
        return nullptr;
    // Depth first, and the first hit ends the search. A branch that gives null does not stop its
    // siblings from being tried.
    for (int i = 0; i < from->childCount(); ++i) {
        if (QAccessibleInterface *found = reached(from->child(i), target, depth + 1))
            return found;
    }
    return nullptr;
}

// The entries a reader speaks: "-" for a separator, a submenu's entries in brackets.
QStringList spokenEntries(QAccessibleInterface *menu)
{
    // The separator is told by its role, not by its name. The result for the file viewer's popup
    // is "Find", "Print", "-", "Move [Top, Page Up, Page Down, Bottom]", "-", "Goto".
    QStringList out;
    for (int i = 0; i < menu->childCount(); ++i) {
        QAccessibleInterface *entry = menu->child(i);
        if (entry->role() == QAccessible::Separator) {
            out << QStringLiteral("-");
            continue;
        }
        // An entry with children holds its submenu as child 0, and the entries are the children of
        // that menu. The recursion starts there, so deeper submenus come out as nested brackets.
        QString name = entry->text(QAccessible::Name);
        if (entry->childCount() > 0)
            name += QStringLiteral(" [%1]").arg(spokenEntries(entry->child(0)).join(QStringLiteral(", ")));
        out << name;
    }
    return out;
}

// A form built with the framework's controls as the program's windows build theirs.
class Form : public fw::WindowManager {
public:
    using Build = std::function<void(fw::Controls &)>;
    // The builder is only stored here and runs in Init. The tests' builders read m_form, which
    // openForm has not yet assigned while this constructor runs.
    Form(Thread &t, Build build) : WindowManager(t, t.Errors()), m_build(std::move(build))
    {
        ProcedureName = QStringLiteral("Form");
    }

    // The window is created before the controls that go into it, and opened after the builder has
    // placed them, so it comes up with its controls in place.
    fw::Level Init() override
    {
        WindowManager::Init();
        createWindow({QStringLiteral("MDIChild"), QStringLiteral("Formulario"), QSize(240, 160)});
        fw::Controls c(*this);
        m_build(c);
        open();
        return fw::Benign;
    }

    // The variables the builders hand to entries, the drop list and the check box. As members they
    // last as long as the form, while the builder's own locals are gone once Init returns.
    rt::String<20> nombre, ciudad, tabla, nota;
    rt::String<1> separador;
    std::uint8_t activo = 0;

private:
    Build m_build;
};

// Gives a button a picture without any text, so that its own text cannot supply a name. It asks
// the application's style, and so needs a running QApplication.
QIcon magnifier()
{
    return QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView);
}

} // namespace

// Lets a procedure pointer travel in a test table: addColumn and QFETCH need the type known to
// Qt's meta-type system.
Q_DECLARE_METATYPE(Procedure)

class TestScreenReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void theFrameAndTheWindowsItStartsNameEveryControl();
    void theProgramsWindowsNameEveryControl_data();
    void theProgramsWindowsNameEveryControl();
    void aFormNamesItsControlsAsTheUserSeesThem_data();
    void aFormNamesItsControlsAsTheUserSeesThem();
    void aControlNothingNamesIsFound();
    void everyListsPopupIsReadWithItsEntries_data();
    void everyListsPopupIsReadWithItsEntries();
    void aMessageBoxIsReadWithItsCaptionAndText();

private:
    // Asked of the registry at each call and not kept, as the frame can be gone by the time
    // cleanupTestCase asks.
    QMainWindow *frame() const { return fw::FrameRegistry::frame(); }
    // Opens a form on a thread of its own; the caller closes it.
    QWidget *openForm(const Form::Build &build);
    void closeForm();

    // Relative file names such as "lineas.txt" are used by the tests, so the directory is set up
    // before the frame starts and released last.
    std::unique_ptr<ScratchDir> m_cwd;
    std::unique_ptr<Thread> m_first;
    // Written through a reference by the runMain coroutine, and read by cleanupTestCase to learn
    // that the frame's procedure has returned.
    bool m_mainDone = false;
    // The thread, the form on it and the form's run are declared in the order they depend on each
    // other. Implicit destruction goes the other way round, as closeForm does by hand.
    std::unique_ptr<Thread> m_formThread;
    std::unique_ptr<Form> m_form;
    std::optional<QCoro::Task<fw::Response>> m_formRun;
    // Present from construction, so message boxes are answered by the script from the first test
    // on. It is optional so that aMessageBoxIsReadWithItsCaptionAndText can take it away and put
    // it back.
    std::optional<BoxScript> m_boxes{std::in_place};
};

void TestScreenReader::initTestCase()
{
    // The tests close windows again and again; with Qt's default, closing the last visible one
    // could make the application quit in the middle of the run.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_cwd = std::make_unique<ScratchDir>();
    m_first = newFirstThread();
    // The returned task is dropped on purpose of the flag: a QCoro task starts at once and goes on
    // without its handle. It runs up to its first suspension inside this call, which is why the
    // frame can be checked on the next line without waiting.
    runMain(*m_first, m_mainDone);
    QVERIFY(frame());
}

void TestScreenReader::cleanupTestCase()
{
    if (frame())
        frame()->close();
    // Main holds a reference to the first thread, so its end is awaited before that thread is
    // released.
    QTRY_VERIFY(m_mainDone);
    m_first.reset();
    m_cwd.reset();
}

void TestScreenReader::theFrameAndTheWindowsItStartsNameEveryControl()
{
    QCOMPARE(unnamed(frame()), QStringList());
    // The name is empty for a missing button as well, so this line also proves that ?BCARGAR
    // exists, which an empty list of unnamed controls would not.
    QVERIFY(!spokenName(frame()->findChild<QPushButton *>(QStringLiteral("?BCARGAR"))).isEmpty());

    // Windows are counted against the number open beforehand, since the frame itself can be among
    // them. Four entries are triggered, so the count has to rise by 4.
    const auto childCount = [] { return int(fw::WindowManager::openWindows().size()); };
    const int before = childCount();
    for (const char *entry : {"?BROWSEPEOPLE", "?BROWSEOTROS", "?BROWSERAPIDA", "?BROWSECARGAS"})
        frame()->findChild<QAction *>(QString::fromLatin1(entry))->trigger();
    QTRY_COMPARE(childCount(), before + 4);
    // The same look at the frame as before, now with the four windows open in it.
    QCOMPARE(unnamed(frame()), QStringList());

    for (fw::WindowManager *w : fw::WindowManager::openWindows()) {
        // The frame is left out: closing it would end Main, and the later tests still need it.
        if (w->topLevel() != frame())
            w->topLevel()->close();
    }
    QTRY_COMPARE(childCount(), before);
}

// The columns controls and names run in parallel: names[i] is what is spoken for controls[i], so
// both lists of a row need the same length. closeWith is the button that ends the procedure.
void TestScreenReader::theProgramsWindowsNameEveryControl_data()
{
    QTest::addColumn<Procedure>("procedure");
    QTest::addColumn<int>("request");
    QTest::addColumn<QString>("closeWith");
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("the people picker") << Procedure(&SeleccionarPeople) << 0 << "?CLOSE"
                                       << QStringList{"?SORTORDERLIST", "?BROWSE:1"}
                                       << QStringList{"Sort Order", "Browsing the people file"};
    QTest::newRow("the record form") << Procedure(&FormaPeople) << int(fw::InsertRecord) << "?CANCEL"
                                     << QStringList{"?PEO:FIRSTNAME", "?PEO:GENDER"}
                                     << QStringList{"First Name", "Gender"};
    QTest::newRow("the field-map form") << Procedure(&UpdateIDCAMPOS) << int(fw::InsertRecord) << "?CANCEL"
                                        << QStringList{"?IDCAMPOS:ORDEN", "?IDCAMPOS:IDCAMPO", "?BCAMPO"}
                                        << QStringList{"Orden", "Id. Campo", "Elegir campo"};
    QTest::newRow("the field picker") << Procedure(&WinCampos) << 0 << "?CANCELBUTTON"
                                      << QStringList{"?LIST", "?BELEJIR"} << QStringList{"Campos", "Elejir"};
}

void TestScreenReader::theProgramsWindowsNameEveryControl()
{
    QFETCH(Procedure, procedure);
    QFETCH(int, request);
    QFETCH(QString, closeWith);
    QFETCH(QStringList, controls);
    QFETCH(QStringList, names);
    std::unique_ptr<Thread> t = newThread();
    // Set before the procedure is called, because the call already runs it up to its first wait.
    t->GlobalRequest = static_cast<unsigned char>(request);
    const auto before = fw::WindowManager::openWindows().size();
    // The task starts at once, so the window must be open when the call returns; the count on the
    // next line is compared without a wait, and the new window is the last in the list.
    QCoro::Task<> run = procedure(*t);
    QCOMPARE(fw::WindowManager::openWindows().size(), before + 1);
    QWidget *client = fw::WindowManager::openWindows().back()->window();
    QCOMPARE(unnamed(client), QStringList());
    for (qsizetype i = 0; i < controls.size(); ++i)
        QCOMPARE(spokenName(client->findChild<QWidget *>(controls[i])), names[i]);

    client->findChild<QPushButton *>(closeWith)->click();
    // The run refers to the thread, so it has to end before both leave scope. Being declared after
    // the thread, it is also destroyed first.
    QTRY_VERIFY(run.isReady());
}

// m_form is assigned before Run, since Run reaches Init and the builder at once and the builder
// uses m_form. For the same reason the window exists on return. It belongs to the form, so the
// pointer is good until closeForm.
QWidget *TestScreenReader::openForm(const Form::Build &build)
{
    m_formThread = newThread();
    m_form = std::make_unique<Form>(*m_formThread, build);
    m_formRun.emplace(m_form->Run());
    return m_form->window();
}

// Closing the window lets the run finish, and the wait gives it the time. The guards allow for a
// form that has no window, or for none at all.
void TestScreenReader::closeForm()
{
    if (m_form && m_form->topLevel())
        m_form->topLevel()->close();
    if (m_formRun)
        QTRY_VERIFY(m_formRun->isReady());
    // The run goes first, then the form it works on, then the thread the form refers to.
    m_formRun.reset();
    m_form.reset();
    m_formThread.reset();
}

// The name and description expected for one control per row, all of them on the form that
// aFormNamesItsControlsAsTheUserSeesThem builds. A changed text there has to be changed here too.
void TestScreenReader::aFormNamesItsControlsAsTheUserSeesThem_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description"); // null: not checked
    // The prompt is written "&Nombre:" and the entry is spoken as "Nombre", without the access key
    // mark and the colon.
    QTest::newRow("an entry by the prompt before it") << "?NOMBRE"
                                                      << "Nombre" << QString();
    QTest::newRow("a prompt without an access key") << "?CIUDAD"
                                                    << "Ciudad" << QString();
    // The prompt itself keeps its colon when read, while the entry it names, in the row before,
    // loses it.
    QTest::newRow("a prompt with help by its own text, the help read as description") << "?CIUDAD:PROMPT"
                                                                                      << "Ciudad:"
                                                                                      << "Ciudad donde vive";
    QTest::newRow("a drop-down by its prompt, its tooltip read as description") << "?SEPARADOR"
                                                                                << "Separador"
                                                                                << "Separador de campos del archivo";
    QTest::newRow("an entry without a prompt by its tooltip") << "?TABLA"
                                                              << "Tabla" << QString();
    QTest::newRow("a list by its status text") << "?LIST"
                                               << "Browsing Records" << QString();
    QTest::newRow("an image-only button named for it") << "?BCAMPO"
                                                       << "Elegir campo" << QString();
    // The two help texts given to ?OK differ in one word, "datos" against "cambios". The row
    // expects "cambios", so it is the last argument of setTip that must be read as the
    // description.
    QTest::newRow("a button by its own text") << "?OK"
                                              << "OK"
                                              << "Acepta los cambios y guarda la información";
    QTest::newRow("a check box by its own text") << "?ACTIVO"
                                                 << "Activo" << QString();
}

void TestScreenReader::aFormNamesItsControlsAsTheUserSeesThem()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    // The builder runs inside openForm, when m_form is already set. The order of calls matters as
    // much as the positions: a prompt names the control created next, so a control put between the
    // two would take the name.
    QWidget *client = openForm([this](fw::Controls &c) {
        c.prompt(QStringLiteral("?NOMBRE:PROMPT"), QStringLiteral("&Nombre:"), {4, 4, 0, 0});
        c.entry(QStringLiteral("?NOMBRE"), {50, 4, 100, 10}, m_form->nombre, QStringLiteral("@s20"));
        QWidget *ciudad = c.prompt(QStringLiteral("?CIUDAD:PROMPT"), QStringLiteral("Ciudad:"), {4, 18, 0, 0});
        fw::Controls::setTip(ciudad, QStringLiteral("Ciudad donde vive"), QStringLiteral("Ciudad donde vive"));
        c.entry(QStringLiteral("?CIUDAD"), {50, 18, 100, 10}, m_form->ciudad, QStringLiteral("@s20"));
        c.prompt(QStringLiteral("?SEPARADOR:PROMPT"), QStringLiteral("Separador:"), {4, 32, 0, 0});
        QWidget *separador =
            c.dropList(QStringLiteral("?SEPARADOR"), {50, 32, 40, 10}, QStringLiteral(":|#:|;|#;"), m_form->separador);
        fw::Controls::setTip(separador, QStringLiteral("separador"), QStringLiteral("Separador de campos del archivo"));
        // The control created before this one is a drop list and not a prompt, so the tooltip is
        // what is left to name the entry.
        QWidget *tabla = c.entry(QStringLiteral("?TABLA"), {50, 46, 100, 10}, m_form->tabla, QStringLiteral("@s20"));
        fw::Controls::setTip(tabla, QStringLiteral("Tabla"), QStringLiteral("Tabla"));
        // A plain Qt view that carries no text of its own; its status text is the single source of
        // a name here.
        QWidget *list = c.place(new QListView, QStringLiteral("?LIST"), {4, 60, 150, 40});
        fw::Controls::setStatusText(list, QStringLiteral("Browsing Records"));
        // With empty text and just an icon the button would have no name, so it is given one
        // explicitly.
        QWidget *lookup = c.button(QStringLiteral("?BCAMPO"), QString(), {160, 4, 13, 14}, magnifier());
        fw::Controls::name(lookup, QStringLiteral("Elegir campo"));
        QWidget *ok = c.defaultButton(QStringLiteral("?OK"), QStringLiteral("&OK"), {4, 120, 49, 14});
        fw::Controls::setTip(ok, QStringLiteral("Acepta los datos y guarda la información"),
                             QStringLiteral("Acepta los cambios y guarda la información"));
        c.check(QStringLiteral("?ACTIVO"), QStringLiteral("&Activo"), {4, 104, 60, 10}, m_form->activo);
    });
    QWidget *w = client->findChild<QWidget *>(control);
    QVERIFY(w);
    QCOMPARE(spokenName(w), name);
    // A null string skips the check, whereas an empty one would demand an empty description.
    if (!description.isNull())
        QCOMPARE(spokenDescription(w), description);
    // Repeated for each row, so a row that looks at one control still fails when another one on
    // the form has lost its name.
    QCOMPARE(unnamed(client), QStringList());
    closeForm();
}

// The counterpart of the other tests, which expect an empty list: here two controls are left
// without a name on purpose, to show that the search reports them.
void TestScreenReader::aControlNothingNamesIsFound()
{
    QWidget *client = openForm([this](fw::Controls &c) {
        c.button(QStringLiteral("?BCAMPO"), QString(), {160, 4, 13, 14}, magnifier());
        // A prompt names the control right after it, not one further on.
        c.prompt(QStringLiteral("?NOTA:PROMPT"), QStringLiteral("Nota:"), {4, 4, 0, 0});
        // Stands between the prompt "Nota:" and its entry. It uses up the prompt's turn, yet keeps
        // its own text as its name, as the check for "Cancel" below shows.
        c.button(QStringLiteral("?CANCEL"), QStringLiteral("&Cancel"), {4, 120, 49, 14});
        c.entry(QStringLiteral("?NOTA"), {50, 4, 100, 10}, m_form->nota, QStringLiteral("@s20"));
    });
    // The controls come in the order they were created; ?CANCEL is absent because its text names
    // it.
    QCOMPARE(unnamed(client), (QStringList{"?BCAMPO (QPushButton)", "?NOTA (QLineEdit)"}));
    QCOMPARE(spokenName(client->findChild<QWidget *>(QStringLiteral("?CANCEL"))), QStringLiteral("Cancel"));
    closeForm();
}

// The entries are written as spokenEntries gives them, with "-" for a separator and a submenu in
// brackets. Two rows open the same loader window and differ in the list that is clicked.
void TestScreenReader::everyListsPopupIsReadWithItsEntries_data()
{
    QTest::addColumn<Procedure>("procedure");
    QTest::addColumn<int>("request");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("closeWith");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("the people browse") << Procedure(&Browsepeople) << 0 << "?BROWSE:1"
                                       << "?CLOSE"
                                       << QStringList{"Agregar", "Cambiar", "Borrar", "Imprime", "-", "Exportar a Archivo..."};
    // With SelectRecord as the request, the popup of the picker is expected to hold the single
    // entry for choosing.
    QTest::newRow("the people picker, choosing")
        << Procedure(&SeleccionarPeople) << int(fw::SelectRecord) << "?BROWSE:1"
        << "?CLOSE" << QStringList{"Elegir"};
    QTest::newRow("the loader's field map") << Procedure(&CatCargarDatos) << 0 << "?LIST"
                                            << "?CLOSE" << QStringList{"Agregar", "Cambiar", "Borrar"};
    QTest::newRow("the loader's file viewer")
        << Procedure(&CatCargarDatos) << 0 << "?ASCII"
        << "?CLOSE" << QStringList{"Find", "Print", "-", "Move [Top, Page Up, Page Down, Bottom]", "-", "Goto"};
}

void TestScreenReader::everyListsPopupIsReadWithItsEntries()
{
    QFETCH(Procedure, procedure);
    QFETCH(int, request);
    QFETCH(QString, list);
    QFETCH(QString, closeWith);
    QFETCH(QStringList, entries);
    QFile lines(QStringLiteral("lineas.txt"));
    QVERIFY(lines.open(QIODevice::WriteOnly));
    lines.write("uno;dos\n");
    lines.close();
    // A global of the program, set before the procedure starts so that the loader finds the file's
    // name when it opens. It is cleared at the end of the row.
    GLO::ARCTMP = QStringLiteral("lineas.txt");
    std::unique_ptr<Thread> t = newThread();
    t->GlobalRequest = static_cast<unsigned char>(request);
    QCoro::Task<> run = procedure(*t);
    QWidget *client = fw::WindowManager::openWindows().back()->window();
    auto *view = client->findChild<QAbstractItemView *>(list);
    QVERIFY(view);
    QTRY_VERIFY(view->isVisible() && view->model() && view->model()->rowCount() >= 0);

    // The click goes to the viewport, since that is the widget of an item view that receives the
    // mouse.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, QPoint(10, 5));
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    // The search starts at the application and not at the popup. Asking the menu directly would
    // succeed even if a reader had no way to get to it.
    QAccessibleInterface *read = reached(QAccessible::queryAccessibleInterface(qApp), menu);
    QVERIFY2(read, "the popup cannot be reached from the application");
    QCOMPARE(read->role(), QAccessible::PopupMenu);
    QCOMPARE(spokenEntries(read), entries);
    // And the way back up leads to the application, which lists it.
    QAccessibleInterface *parent = read->parent();
    QVERIFY(parent);
    QCOMPARE(parent->object(), qApp);
    QVERIFY(parent->indexOfChild(read) >= 0);
    // The popup is put away before the window's button is pressed, so that no menu is left open
    // when the procedure ends.
    menu->close();

    client->findChild<QPushButton *>(closeWith)->click();
    QTRY_VERIFY(run.isReady());
    GLO::ARCTMP.clear();
}

void TestScreenReader::aMessageBoxIsReadWithItsCaptionAndText()
{
    QString name, description;
    // Queued before the box opens, because Message does not return until the box is answered. The
    // timer fires in the box's own event loop, takes both texts while the box exists, and presses
    // OK to let Message return.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        name = spokenName(box);
        description = spokenDescription(box);
        box->button(QMessageBox::Ok)->click();
    });
    // The real box, this once; the script stands in for the user again afterwards.
    m_boxes.reset();
    // The bar in the text stands for a line break: "abierto.|Error:" is expected as
    // "abierto.\nError:" in the description.
    rt::Message({QStringLiteral("Archivo (PEO) no pudo ser abierto.|Error: Acceso Denegado."),
                 QStringLiteral("Error de Acceso"), rt::Icon::Hand, rt::BUTTON_OK, rt::BUTTON_OK});
    // Put back before the comparisons, since a failing QCOMPARE leaves the function at once and
    // the script would then stay away.
    m_boxes.emplace();
    QCOMPARE(name, QStringLiteral("Error de Acceso"));
    QCOMPARE(description, QStringLiteral("Archivo (PEO) no pudo ser abierto.\nError: Acceso Denegado."));
}

QTEST_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
