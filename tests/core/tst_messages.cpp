/*
 * Compares the Spanish message table with a fixed copy, then raises messages and checks the boxes
 * they produce. The in-process tests share one pattern: init installs a handler that records each
 * box request and returns a preset answer, the test raises a message, and then it inspects the
 * recorded request and the returned value. The placeholders are filled from the file, field and
 * message given to the raise and from the thread's last error, so these must be set beforehand.
 * Messages that end the program can't be raised here without ending the test run, so a helper
 * process raises them and prints what it saw.
 */
#include "core/DefaultErrors.h"
#include "platform/framework/messages/ErrorClass.h"
#include "platform/framework/messages/MessageIds.h"
#include "platform/runtime/MessageBox.h"

#include "common/TestThread.h"

#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// One expected entry of the message table. The texts are plain UTF-16 literals, and entries_data
// turns them into QString when it builds its rows.
struct Expected {
    int id;
    // Goes into the row's label only. It isn't compared with anything, so changing it alters the
    // test output but no result.
    const char *name;
    fw::Level severity;
    // Must end in a zero character, as a literal does, because QString::fromUtf16 is called
    // without a length.
    const char16_t *title;
    const char16_t *text;
};

// The message table as the user has always read it, typos and trailing blanks included.
const Expected kExpectedTable[] = {
    {1, "FetchFailed", fw::Notify, u"Error de Retribución",
     u"Error: (%ErrorText) al intentar acceder al registro de tabla %File .  Regresando a ventana previa."},
    {2, "WriteDenied", fw::Notify, u"Acceso Denegado", u"No pudo obtener acceso de escritura en Tabla %File"},
    {3, "AskAddNext", fw::User, u"Registro Agregado", u"Refistro agregado al archivo. ¿ Desea agregar otro ?"},
    {4, "InsertFailed", fw::Notify, u"Error en Agregar",
     u"Un error fue experimentado durante la creación del registro. Error: %ErrorText."},
    {5, "AskAddMissing", fw::Notify, u"¿Agregar nuevo registro?", u"Registro no encontrado, ¿desea agregar una nuevo?"},
    {6, "TableCloseFailed", fw::Notify, u"Error de Acceso",
     u"El Archivo %File no puede ser cerrado.  Error: %ErrorText."},
    {7, "ChangedElsewhere", fw::Notify, u"Registro no fue Actualizado",
     u"El registro puede haber sido fue modificado por otra estación."},
    {8, "ChangedElsewhereShown", fw::Notify, u"Registro no Actualizado",
     u"Este registro fue modificado por otra estación. Los cambios serán mostrados ahora. Use el botón Ditto or Ctrl+' para restaurar sus cambios."},
    {9, "RefetchChanged", fw::Notify, u"Error al traer el Regisro",
     u"Este registro fue modificado por otra estación. Los cambios serán mostrados ahora.|Error: (%ErrorText) "},
    {10, "AskAbandon", fw::User, u"Cambios no seran Realizados!", u"¿Desea Ud.cancelar?"},
    {11, "AskDelete", fw::User, u"Confirmar Borrado", u"¿ Está seguro que desea eliminar el registro seleccionado?"},
    {12, "TableNotCreated", fw::Fatal, u"Error en creación de Tabla", u"Error: (%ErrorText) creando %File."},
    {13, "RemoveFailed", fw::Notify, u"Registro no fue Borrado",
     u"Un error (%ErrorText) fue experimentado al borrar del Archivo %File ."},
    {14, "FormCannotDelete", fw::Notify, u"Pedido Inválido", u"Esta Ficha no puede ser usada para Borrar un registro"},
    {15, "KeyDuplicated", fw::Notify, u"Error Clave Duplicada",
     u"Agregar este registro crea una clave duplicada para la clave: %Message"},
    {16, "NotInTable", fw::Notify, u"Error en Contenido de campo",
     u"El valor de %Field debe existir en tabla %Message."},
    {17, "ValueNotListed", fw::Notify, u"Error en Valor",
     u"El valor del campo %Field debe estar en esta lista : %Message."},
    {18, "ValueOutsideRange", fw::Notify, u"Error de Rango", u"El valor de %Field debe ser entre %Message."},
    {19, "AboveUpperBound", fw::Notify, u"Error en Rango", u"El valor de %Field debe ser menor que %Message."},
    {20, "BelowLowerBound", fw::Notify, u"Error de Rango", u"El valor de %Field debe ser mayor que %Message."},
    {21, "FileNotLoaded", fw::Notify, u"Error Carga Archivo", u"Archivo %File no pudo cargarse.  Error: %ErrorText."},
    {22, "MetafileReadFailed", fw::Fatal, u"WMF Error", u"La lectura del siguiente registro de %File ha fallado."},
    {23, "FormCannotInsert", fw::Notify, u"Pedido Inválido",
     u"Esta Ficha no puede ser usada para insertar un registro"},
    {24, "TransactionFailed", fw::Notify, u"Transacción Cancelada",
     u"Error: (%ErrorText) al intentar enmarcar una transacción sobre tabla %File."},
    {25, "NothingToProcess", fw::Notify, u"No hay Registros",
     u"No se encontraron registros disponibles para procesar."},
    {26, "TableOpenFailed", fw::Fatal, u"Error de Acceso", u"Archivo (%File) no pudo ser abierto.  Error: %ErrorText."},
    {27, "ProcedureUndefined", fw::Notify, u"Procedimiento no definido", u"El Procedimiento %Message no fue definido."},
    {28, "UpdateFailed", fw::Notify, u"Registro no fue Actualizado",
     u"Un error (%ErrorText) fue experimentado al realizar cambioses to the %File file."},
    {29, "KeyNotRebuilt", fw::Fatal, u"Clave no fue reconstruida",
     u"Error: (%ErrorText) reparando clave para tabla: %File."},
    {30, "KeyInvalid", fw::Notify, u"Clave Inválida", u"%File : Clave inválida. Clave debe ser reconstruida."},
    {31, "RecordLocked", fw::Notify, u"Registro NO leido",
     u"Un registro bloqueado por otra terminal fue encontrado al leer de tabla %File ."},
    {33, "DeleteBlocked", fw::Notify, u"Error de Integridad Referencial (Borrado)",
     u"Este registro esta siendo referenciado desde la tabla %File. Este registro no puede ser eliminado mientras exista esta referencia."},
    {34, "ChangeBlocked", fw::Notify, u"Error de Integridad Referencial (Actualización)",
     u"Este registro esta siendo referenciado desde la tabla %File. Los campo(s) linkeado(s) fueron configurados para que no permitan el cambio (RESTRICT en DCT) y serán vueltos a su valor original."},
    {35, "AutoNumberRetry", fw::User, u"Error AutoNumeración",
     u"Los intentos para numerar automaticamente han fallado. Error: %ErrorText. ¿ Intentar nuevamente?"},
    {36, "AskRetryDelete", fw::User, u"Error en Borrar Registro",
     u"Un error fue experimentado al borrar el registro. ¿Desea intentar borrar nuevamente?"},
    {37, "AskRetrySave", fw::User, u"Error al Actualizar",
     u"Un error se ha producido al grabar el registro. ¿Desea intentar grabarlo nuevamente?"},
    {38, "AskSave", fw::User, u"Guardar Registro", u"¿ Desea guardar los cambios?"},
    {39, "TopReachedWrap", fw::User, u"Comienzo de Archivo",
     u"El comienzo del archivo fue encontrado. ¿ Desea comenzar nuevamente desde el final del archivo?"},
    {40, "EndReachedWrap", fw::User, u"Error Fin de Archivo",
     u"El fin de Archivo fue encontrado . ¿ Desea comenzar nuevamente desde el comienzo ?"},
    {41, "FormCannotChange", fw::Notify, u"Pedido Inválido",
     u"Esta Ficha no puede ser usada para Actualizar un registro"},
    {42, "TableNotOpen", fw::Program, u"Error de Uso",
     u"Se ha intentado utilizar la tabla (%File) antes de estar ABIERTA"},
    {43, "ViewNotOpened", fw::Notify, u"Error al Abrir Vista",
     u"Error: (%ErrorText) al intentar abrir la vista (VIEW) actual. Filtros y Rangos serán ignorados."},
    {44, "QueryColumnUnsupported", fw::Notify, u"Columna no soportada en QBE",
     u"La columna salbada en el QBE , %Field no es soportado."},
    {45, "MailError", fw::Notify, u"Error SMTP", u"Ha ocurrido el siguiente Error SMTP: %Message "},
    {46, "NewsError", fw::Notify, u"NNTP Error", u"%Message "},
    {47, "SocketError", fw::Notify, u"Error Winsock ", u"%Message "},
    {48, "MetafileQueueFailed", fw::Fatal, u"WMF Parser Error", u"Adding record to queue failed. Parsing %File."},
    {49, "MetafileInvalid", fw::Fatal, u"WMF Error", u"El Archivo %File no es un WMF Valido."},
    {50, "MetafileBadControl", fw::Fatal, u"WMF Error", u"Invalid %Field control found. Parsing %File."},
    {51, "MetafileFieldMissing", fw::Fatal, u"WMF Error", u"No se ha encontrado el campo %Field en el Archivo %File."},
    {52, "ReportBadComment", fw::Notify, u"Report Writer Error",
     u"Poorly Formed Comment String \"%Message\" at Position %Field."},
    {53, "ReportBadProperty", fw::Notify, u"Report Writer Error", u"Propiedad desconocida %Message."},
};

// What a failed operation leaves for the placeholders.
struct Details {
    // The defaults let a row name just the members it needs. Designated initializers must follow
    // the declaration order, so moving a member here can stop the rows from compiling.
    QString file = {};
    QString field = {};
    QString key = {};
    // Shown in parentheses after the error text: code 43 with "Registro retenido" gives "Registro
    // retenido (43)".
    int errorCode = 0;
    QString errorText = {};
    // The rows that fill the driver's code and text expect these two in the box instead of
    // errorCode and errorText.
    QString driverCode = {};
    QString driverText = {};
};

} // namespace

// Needed for the Details column of boxTexts. The macro specializes a Qt template, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Details)

class TestMessages : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entries_data();
    void entries();
    void noOtherEntries();
    void boxTexts_data();
    void boxTexts();
    void questions_data();
    void questions();
    void fatalEndsProcess_data();
    void fatalEndsProcess();

private:
    // Supplies the status that m_errors is initialised with and the last error that boxTexts fills
    // in. It is created anew for each row, so no error carries over.
    std::unique_ptr<TestThread> m_thread;
    fw::ErrorClass m_errors;
    // The requests in the order they were raised. Tests check that the size is 1 before they read
    // the first element.
    QList<rt::MessageBoxRequest> m_shown;
    // Returned by the handler for each box. The handler reads it when the box is raised, so a test
    // may set it at any time before that.
    int m_answer = rt::BUTTON_OK;
};

// Qt Test runs this before each data row, not just once per test function, so each row starts with
// a new thread, an empty list of boxes and OK as the answer.
void TestMessages::init()
{
    // Must come before Init below, which takes the status of this thread.
    m_thread = std::make_unique<TestThread>();
    m_errors.Init(m_thread->status, traspaso::DefaultErrors());
    m_shown.clear();
    m_answer = rt::BUTTON_OK;
    // Takes the place of a real message box: it keeps the request and answers at once, so nothing
    // waits for a user. It captures this object, which is why cleanup removes it.
    rt::setMessageBoxHandler([this](const rt::MessageBoxRequest &r) {
        m_shown.append(r);
        return m_answer;
    });
}

// Undoes init in reverse order: first the handler, then the error class, and last the thread whose
// status the class was given.
void TestMessages::cleanup()
{
    rt::setMessageBoxHandler({});
    m_errors.Kill();
    m_thread.reset();
}

// Builds one row per expected entry, labelled with its id and name, as in "1 FetchFailed". A wrong
// entry then fails under its own label and the others are still checked.
void TestMessages::entries_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("severity");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    for (const Expected &e : kExpectedTable) {
        // The severity is stored as int because the column was declared as int; Qt Test requires
        // the streamed type to match the column.
        QTest::addRow("%d %s", e.id, e.name)
            << e.id << int(e.severity) << QString::fromUtf16(e.title) << QString::fromUtf16(e.text);
    }
}

// Finds the entry by id, so its position doesn't matter here; noOtherEntries checks the order.
void TestMessages::entries()
{
    QFETCH(int, id);
    QFETCH(int, severity);
    QFETCH(QString, title);
    QFETCH(QString, text);

    // Keeps the table in one variable so that begin() and end() belong to the same container.
    const auto table = traspaso::DefaultErrors();
    const auto it = std::find_if(table.begin(), table.end(), [id](const fw::ErrorEntry &e) { return e.id == id; });
    // On failure this returns from the test, so the end iterator isn't dereferenced below.
    QVERIFY2(it != table.end(), "the entry is missing");
    QCOMPARE(int(it->severity), severity);
    // The comparison is exact. Correcting a typo or dropping a trailing blank in the table fails
    // here unless the expected table changes with it.
    QCOMPARE(it->title, title);
    QCOMPARE(it->text, text);
}

// Compares the two id lists as a whole, so an extra, missing, repeated or moved entry fails. Ids
// run from 1 to 53 without 32, and fatalEndsProcess uses that gap as its unknown id.
void TestMessages::noOtherEntries()
{
    QList<int> ids;
    for (const fw::ErrorEntry &e : traspaso::DefaultErrors())
        ids.append(e.id);
    QList<int> expected;
    for (const Expected &e : kExpectedTable)
        expected.append(e.id);
    QCOMPARE(ids, expected);
}

// Each row gives what is known when the message is raised, then the button the user presses, then
// the expected box and level. The values must be streamed in the order in which the columns are
// declared.
void TestMessages::boxTexts_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<Details>("details");
    QTest::addColumn<QString>("message"); // null: raised with Throw
    // The button value that the handler gives back for this row.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    // Line count after rt::boxText has worked on the text. The text column itself keeps the "|"
    // that marks a line break.
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    // The level that the raise returns to its caller, which can differ from the severity in the
    // table: AskDelete has severity User, yet returns Benign or Cancel.
    QTest::addColumn<int>("result");

    // Plain int copies, since a value streamed into a row must have exactly the type of its
    // column.
    const int ok = rt::BUTTON_OK;
    const int yes = rt::BUTTON_YES;
    const int no = rt::BUTTON_NO;
    const int information = int(rt::Icon::Asterisk);
    const int warning = int(rt::Icon::Exclamation);

    // The field name replaces %Field and the message replaces %Message, so "Orden" and "1" give
    // "El valor de Orden debe ser mayor que 1."
    QTest::newRow("order number below 1")
        << int(fw::Msg::BelowLowerBound) << Details{.field = "Orden"} << QStringLiteral("1") << ok
        << QStringLiteral("Error de Rango") << QStringLiteral("El valor de Orden debe ser mayor que 1.") << 1
        << information << ok << ok << int(fw::Notify);
    QTest::newRow("user not in USUSU") << int(fw::Msg::NotInTable) << Details{.field = "Usuario"}
                                       << QStringLiteral("USUSU") << ok << QStringLiteral("Error en Contenido de campo")
                                       << QStringLiteral("El valor de Usuario debe existir en tabla USUSU.") << 1
                                       << information << ok << ok << int(fw::Notify);
    QTest::newRow("menu not in MENUS") << int(fw::Msg::NotInTable) << Details{.field = "Id. Menu"}
                                       << QStringLiteral("MENUS") << ok << QStringLiteral("Error en Contenido de campo")
                                       << QStringLiteral("El valor de Id. Menu debe existir en tabla MENUS.") << 1
                                       << information << ok << ok << int(fw::Notify);
    // The list goes into the text as it is given, with its quotes and commas.
    QTest::newRow("action not in the list")
        << int(fw::Msg::ValueNotListed) << Details{.field = "Accion"}
        << QStringLiteral("'Habilitar','Deshabilitar','Mostrar','Ocultar'") << ok << QStringLiteral("Error en Valor")
        << QStringLiteral("El valor del campo Accion debe estar en esta lista : "
                          "'Habilitar','Deshabilitar','Mostrar','Ocultar'.")
        << 1 << information << ok << ok << int(fw::Notify);
    QTest::newRow("duplicate key without a description")
        << int(fw::Msg::KeyDuplicated) << Details{.file = "IDCAMPOS"} << QStringLiteral("") << ok
        << QStringLiteral("Error Clave Duplicada")
        << QStringLiteral("Agregar este registro crea una clave duplicada para la clave: ") << 1 << information << ok
        << ok << int(fw::Notify);
    // The key description comes through %Message. The file is set as well, but this text has no
    // %File, so "PEO" shows only as part of the description.
    QTest::newRow("duplicate key with a description")
        << int(fw::Msg::KeyDuplicated) << Details{.file = "PEO"} << QStringLiteral("PEO:KeyId") << ok
        << QStringLiteral("Error Clave Duplicada")
        << QStringLiteral("Agregar este registro crea una clave duplicada para la clave: PEO:KeyId") << 1 << information
        << ok << ok << int(fw::Notify);
    // The error text is followed by its code, giving "Registro cambiado por otra estación (89)".
    // The "|" is still in the requested text and makes two lines when the box text is formed.
    QTest::newRow("record changed elsewhere, on two lines")
        << int(fw::Msg::RefetchChanged)
        << Details{.file = "PEO", .errorCode = 89, .errorText = "Registro cambiado por otra estación"} << QString()
        << ok << QStringLiteral("Error al traer el Regisro")
        << QStringLiteral("Este registro fue modificado por otra estación. Los cambios serán mostrados ahora."
                          "|Error: (Registro cambiado por otra estación (89)) ")
        << 2 << information << ok << ok << int(fw::Notify);
    // With driver details present, the box shows "constraint failed (19)" and neither the general
    // text nor code 90.
    QTest::newRow("insert failed in the driver")
        << int(fw::Msg::InsertFailed)
        << Details{.file = "PEO",
                   .errorCode = 90,
                   .errorText = "Error del controlador",
                   .driverCode = "19",
                   .driverText = "constraint failed"}
        << QString() << ok << QStringLiteral("Error en Agregar")
        << QStringLiteral("Un error fue experimentado durante la creación del registro. Error: constraint failed (19).")
        << 1 << information << ok << ok << int(fw::Notify);
    // The same rule holds for code 100: the driver's "disk I/O error (10)" is shown.
    QTest::newRow("update failed in the driver, code 100")
        << int(fw::Msg::UpdateFailed)
        << Details{.file = "PEO",
                   .errorCode = 100,
                   .errorText = "Error del controlador",
                   .driverCode = "10",
                   .driverText = "disk I/O error"}
        << QString() << ok << QStringLiteral("Registro no fue Actualizado")
        << QStringLiteral("Un error (disk I/O error (10)) fue experimentado al realizar cambioses to the PEO file.")
        << 1 << information << ok << ok << int(fw::Notify);
    // Without driver details, the box falls back on the general text and code.
    QTest::newRow("remove failed on a held record")
        << int(fw::Msg::RemoveFailed) << Details{.file = "USXMN", .errorCode = 43, .errorText = "Registro retenido"}
        << QString() << ok << QStringLiteral("Registro no fue Borrado")
        << QStringLiteral("Un error (Registro retenido (43)) fue experimentado al borrar del Archivo USXMN .") << 1
        << information << ok << ok << int(fw::Notify);
    QTest::newRow("delete blocked by a reference")
        << int(fw::Msg::DeleteBlocked) << Details{.file = "USXMN"} << QString() << ok
        << QStringLiteral("Error de Integridad Referencial (Borrado)")
        << QStringLiteral("Este registro esta siendo referenciado desde la tabla USXMN. Este registro no puede ser "
                          "eliminado mientras exista esta referencia.")
        << 1 << information << ok << ok << int(fw::Notify);
    QTest::newRow("nothing to print") << int(fw::Msg::NothingToProcess) << Details{} << QString() << ok
                                      << QStringLiteral("No hay Registros")
                                      << QStringLiteral("No se encontraron registros disponibles para procesar.") << 1
                                      << information << ok << ok << int(fw::Notify);
    // A question of severity User shows the warning icon with Yes and No, Yes being the default.
    // Yes returns Benign, so the caller goes on.
    QTest::newRow("delete confirmed") << int(fw::Msg::AskDelete) << Details{} << QString() << yes
                                      << QStringLiteral("Confirmar Borrado")
                                      << QStringLiteral("¿ Está seguro que desea eliminar el registro seleccionado?")
                                      << 1 << warning << (yes | no) << yes << int(fw::Benign);
    // The same box answered with No returns Cancel.
    QTest::newRow("delete refused") << int(fw::Msg::AskDelete) << Details{} << QString() << no
                                    << QStringLiteral("Confirmar Borrado")
                                    << QStringLiteral("¿ Está seguro que desea eliminar el registro seleccionado?") << 1
                                    << warning << (yes | no) << yes << int(fw::Cancel);
    // The answer 0 is neither Yes nor No, and it counts as a refusal: the result is Cancel.
    QTest::newRow("abandon question closed")
        << int(fw::Msg::AskAbandon) << Details{} << QString() << 0 << QStringLiteral("Cambios no seran Realizados!")
        << QStringLiteral("¿Desea Ud.cancelar?") << 1 << warning << (yes | no) << yes << int(fw::Cancel);
    QTest::newRow("automatic number retried")
        << int(fw::Msg::AutoNumberRetry) << Details{.file = "PEO", .errorCode = 40, .errorText = "Clave duplicada"}
        << QString() << yes << QStringLiteral("Error AutoNumeración")
        << QStringLiteral("Los intentos para numerar automaticamente han fallado. Error: Clave duplicada (40). "
                          "¿ Intentar nuevamente?")
        << 1 << warning << (yes | no) << yes << int(fw::Benign);
}

// Raises one message the way application code does and compares every part of the single request
// that reaches the handler.
void TestMessages::boxTexts()
{
    QFETCH(int, id);
    QFETCH(Details, details);
    QFETCH(QString, message);
    QFETCH(int, answer);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, result);

    // As a table manager or the validation raises it.
    fw::Errors errors(m_errors, m_thread->status);
    // File, field and key must be set before the raise, because the box text is put together
    // during it.
    errors.SetFile(details.file);
    errors.SetField(details.field);
    errors.SetKey(details.key);
    // Written directly into the thread, so no table operation has to fail first. The order is
    // code, text, driver code, driver text.
    m_thread->lastError() = {details.errorCode, details.errorText, details.driverCode, details.driverText};
    m_answer = answer;
    // The test is for null, not for empty: a row with QString() goes through Throw, and a row that
    // gives a message goes through ThrowMessage.
    const fw::Level level =
        message.isNull() ? errors.Throw(fw::MessageId(id)) : errors.ThrowMessage(fw::MessageId(id), message);

    QCOMPARE(int(level), result);
    // Exactly one box is expected. The check also stops the test before m_shown[0] is read from an
    // empty list.
    QCOMPARE(m_shown.size(), 1);
    const rt::MessageBoxRequest &shown = m_shown[0];
    QCOMPARE(shown.caption, caption);
    QCOMPARE(shown.text, text);
    // A text without "|" gives one line; the RefetchChanged text, with one "|", gives two.
    QCOMPARE(rt::boxText(shown.text).split(QLatin1Char('\n')).size(), lines);
    QCOMPARE(int(shown.icon), icon);
    QCOMPARE(shown.buttons, buttons);
    QCOMPARE(shown.defaultButton, defaultButton);
}

// Here the caller chooses the buttons and the default button. The default differs by situation, so
// each row gives both the default and the answer.
void TestMessages::questions_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");

    const QString retrySave =
        QStringLiteral("Un error se ha producido al grabar el registro. ¿Desea intentar grabarlo nuevamente?");
    const QString retryDelete =
        QStringLiteral("Un error fue experimentado al borrar el registro. ¿Desea intentar borrar nuevamente?");
    const QString save = QStringLiteral("¿ Desea guardar los cambios?");

    QTest::newRow("write failed, write again")
        << int(fw::Msg::AskRetrySave) << int(rt::BUTTON_CANCEL) << int(rt::BUTTON_YES)
        << QStringLiteral("Error al Actualizar") << retrySave;
    QTest::newRow("write failed, back to the form")
        << int(fw::Msg::AskRetrySave) << int(rt::BUTTON_CANCEL) << int(rt::BUTTON_CANCEL)
        << QStringLiteral("Error al Actualizar") << retrySave;
    QTest::newRow("delete failed, give up")
        << int(fw::Msg::AskRetryDelete) << int(rt::BUTTON_CANCEL) << int(rt::BUTTON_NO)
        << QStringLiteral("Error en Borrar Registro") << retryDelete;
    QTest::newRow("form closed with changes, save")
        << int(fw::Msg::AskSave) << int(rt::BUTTON_CANCEL) << int(rt::BUTTON_YES) << QStringLiteral("Guardar Registro")
        << save;
    // The same AskSave text as the row above, but with Yes as the default instead of Cancel.
    QTest::newRow("row edited in place, drop the changes")
        << int(fw::Msg::AskSave) << int(rt::BUTTON_YES) << int(rt::BUTTON_NO) << QStringLiteral("Guardar Registro")
        << save;
}

// Message hands back the pressed button itself, where Throw in boxTexts turns the answer into a
// level. The caller needs this to tell No from Cancel.
void TestMessages::questions()
{
    QFETCH(int, id);
    QFETCH(int, defaultButton);
    QFETCH(int, answer);
    QFETCH(QString, caption);
    QFETCH(QString, text);

    const int buttons = rt::BUTTON_YES | rt::BUTTON_NO | rt::BUTTON_CANCEL;
    m_answer = answer;

    QCOMPARE(m_errors.Message(m_thread->status, fw::MessageId(id), buttons, defaultButton), answer);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].caption, caption);
    QCOMPARE(m_shown[0].text, text);
    QCOMPARE(int(m_shown[0].icon), int(rt::Icon::Exclamation));
    // Yes, No and Cancel combined make 70. The literal, instead of the variable above, also
    // catches a change in the flag values.
    QCOMPARE(m_shown[0].buttons, 70);
    QCOMPARE(m_shown[0].defaultButton, defaultButton);
}

// The argument tells the helper what to raise: a message id, or a word for the case that has no
// id. The expected texts show that the helper works with file PEO and error "Archivo no
// encontrado" (2).
void TestMessages::fatalEndsProcess_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");

    // Expected behind the filled text in the rows that use it. The two leading blanks are part of
    // the comparison.
    const QString end = QStringLiteral("  Press OK to end this application");
    const int information = int(rt::Icon::Asterisk);

    // The + binds tighter than <<, so the ending joins the text before the row receives it.
    QTest::newRow("table open failed") << QStringLiteral("26") << QStringLiteral("Error de Acceso")
                                       << QStringLiteral(
                                              "Archivo (PEO) no pudo ser abierto.  Error: Archivo no encontrado (2).")
            + end << information;
    QTest::newRow("table not created") << QStringLiteral("12") << QStringLiteral("Error en creación de Tabla")
                                       << QStringLiteral("Error: (Archivo no encontrado (2)) creando PEO.") + end
                                       << information;
    // Severity Program has the same outcome as Fatal: same ending, same icon and the end of the
    // process.
    QTest::newRow("table used before it is open, severity Program")
        << QStringLiteral("42") << QStringLiteral("Error de Uso")
        << QStringLiteral("Se ha intentado utilizar la tabla (PEO) antes de estar ABIERTA") + end << information;
    // An unrecognised severity also ends the process; it isn't passed over as a mere notice.
    QTest::newRow("a severity the service does not know")
        << QStringLiteral("unknown-severity") << QStringLiteral("Gravedad desconocida")
        << QStringLiteral("Tabla PEO.") + end << information;
    // Id 32 is the gap in the table. With no entry to show, the box has its own caption and text,
    // the Hand icon and no added ending, and the process still stops with code 1.
    QTest::newRow("an id the table lacks") << QStringLiteral("32") << QStringLiteral("Programming error: message 32")
                                           << QStringLiteral("Identifier not found.") << int(rt::Icon::Hand);
}

// Runs the raise in a process of its own and checks the box from the lines that process printed,
// then checks how it ended.
void TestMessages::fatalEndsProcess()
{
    QFETCH(QString, argument);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(int, icon);

    QProcess helper;
    // HELPER_DIR must be defined as a string literal, because the compiler joins it to the
    // helper's name.
    helper.start(QStringLiteral(HELPER_DIR "/helper_fatal"), {argument});
    // Allows 60 seconds. It also fails if the helper could not be started, and then the error
    // string tells why.
    QVERIFY2(helper.waitForFinished(60000), qPrintable(helper.errorString()));

    // Collects the output as key and value. A key that was not printed reads as an empty string,
    // so the comparisons below fail instead of crashing.
    QMap<QString, QString> printed;
    const QStringList lines = QString::fromUtf8(helper.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Cuts at the first '=' only, so a value may contain more of them: "halt=1|WMF Error"
        // gives "halt" and "1|WMF Error". Lines with no '=' or with nothing before it are skipped.
        const qsizetype at = line.indexOf(QLatin1Char('='));
        if (at > 0)
            printed.insert(line.left(at), line.mid(at + 1));
    }

    // A crash is not a normal exit, so this tells an orderly stop from one. The exit code must
    // then be 1.
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 1);
    QCOMPARE(printed.value(QStringLiteral("caption")), caption);
    QCOMPARE(printed.value(QStringLiteral("text")), text);
    QCOMPARE(printed.value(QStringLiteral("icon")), QString::number(icon));
    QCOMPARE(printed.value(QStringLiteral("buttons")), QString::number(rt::BUTTON_OK));
    QCOMPARE(printed.value(QStringLiteral("default")), QString::number(rt::BUTTON_OK));
    // The helper reports the halt as the exit code, a bar and the caption, so the halt has to
    // carry the same caption as the box.
    QCOMPARE(printed.value(QStringLiteral("halt")), QStringLiteral("1|") + caption);
    // This key would mean that code after the raise had run, which must not happen for a message
    // that ends the program.
    QVERIFY2(!printed.contains(QStringLiteral("returned")), "the caller regained control after the raise");
}

QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
