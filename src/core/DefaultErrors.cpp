/*
 * Supplies the Spanish wording of the framework's messages as one table held for the life of the
 * program. Each entry ties a message identifier to a level, a title and a text, and the text may
 * carry the marks %File, %Field, %Message and %ErrorText where details of the case belong. The
 * function only hands out a view of the table: it looks nothing up and fills in no marks, so both
 * are left to whoever reads the entries. A change of wording is made here, without touching the
 * code that raises the message.
 */
#include "core/DefaultErrors.h"

#include "platform/framework/messages/MessageIds.h"

#include <vector>

namespace traspaso {

// Each identifier appears once, and a second entry for one would leave the choice of text to the
// reader of the table. The entries at level User all put a question to the user, so a text moved
// to or from that level needs its wording looked at too. What a mark stands for changes with the
// entry: %Message is a key in KeyDuplicated, a table in NotInTable, a list in ValueNotListed and a
// limit in AboveUpperBound. With EDAD for %Field and "1 y 99" for %Message, ValueOutsideRange
// reads "El valor de EDAD debe ser entre 1 y 99."
std::span<const fw::ErrorEntry> DefaultErrors()
{
    using namespace fw;
    // "|" in a text is the message box's line break.
    static const std::vector<ErrorEntry> table = {
        {Msg::FetchFailed, Notify, QStringLiteral("Error de Retribución"),
         QStringLiteral(
             "Error: (%ErrorText) al intentar acceder al registro de tabla %File .  Regresando a ventana previa.")},
        {Msg::WriteDenied, Notify, QStringLiteral("Acceso Denegado"),
         QStringLiteral("No pudo obtener acceso de escritura en Tabla %File")},
        {Msg::AskAddNext, User, QStringLiteral("Registro Agregado"),
         QStringLiteral("Refistro agregado al archivo. ¿ Desea agregar otro ?")},
        {Msg::InsertFailed, Notify, QStringLiteral("Error en Agregar"),
         QStringLiteral("Un error fue experimentado durante la creación del registro. Error: %ErrorText.")},
        {Msg::AskAddMissing, Notify, QStringLiteral("¿Agregar nuevo registro?"),
         QStringLiteral("Registro no encontrado, ¿desea agregar una nuevo?")},
        {Msg::TableCloseFailed, Notify, QStringLiteral("Error de Acceso"),
         QStringLiteral("El Archivo %File no puede ser cerrado.  Error: %ErrorText.")},
        {Msg::ChangedElsewhere, Notify, QStringLiteral("Registro no fue Actualizado"),
         QStringLiteral("El registro puede haber sido fue modificado por otra estación.")},
        {Msg::ChangedElsewhereShown, Notify, QStringLiteral("Registro no Actualizado"),
         QStringLiteral(
             "Este registro fue modificado por otra estación. Los cambios serán mostrados ahora. Use el botón Ditto or Ctrl+' para restaurar sus cambios.")},
        {Msg::RefetchChanged, Notify, QStringLiteral("Error al traer el Regisro"),
         QStringLiteral(
             "Este registro fue modificado por otra estación. Los cambios serán mostrados ahora.|Error: (%ErrorText) ")},
        {Msg::AskAbandon, User, QStringLiteral("Cambios no seran Realizados!"), QStringLiteral("¿Desea Ud.cancelar?")},
        {Msg::AskDelete, User, QStringLiteral("Confirmar Borrado"),
         QStringLiteral("¿ Está seguro que desea eliminar el registro seleccionado?")},
        {Msg::TableNotCreated, Fatal, QStringLiteral("Error en creación de Tabla"),
         QStringLiteral("Error: (%ErrorText) creando %File.")},
        {Msg::RemoveFailed, Notify, QStringLiteral("Registro no fue Borrado"),
         QStringLiteral("Un error (%ErrorText) fue experimentado al borrar del Archivo %File .")},
        {Msg::FormCannotDelete, Notify, QStringLiteral("Pedido Inválido"),
         QStringLiteral("Esta Ficha no puede ser usada para Borrar un registro")},
        {Msg::KeyDuplicated, Notify, QStringLiteral("Error Clave Duplicada"),
         QStringLiteral("Agregar este registro crea una clave duplicada para la clave: %Message")},
        {Msg::NotInTable, Notify, QStringLiteral("Error en Contenido de campo"),
         QStringLiteral("El valor de %Field debe existir en tabla %Message.")},
        {Msg::ValueNotListed, Notify, QStringLiteral("Error en Valor"),
         QStringLiteral("El valor del campo %Field debe estar en esta lista : %Message.")},
        {Msg::ValueOutsideRange, Notify, QStringLiteral("Error de Rango"),
         QStringLiteral("El valor de %Field debe ser entre %Message.")},
        {Msg::AboveUpperBound, Notify, QStringLiteral("Error en Rango"),
         QStringLiteral("El valor de %Field debe ser menor que %Message.")},
        {Msg::BelowLowerBound, Notify, QStringLiteral("Error de Rango"),
         QStringLiteral("El valor de %Field debe ser mayor que %Message.")},
        {Msg::FileNotLoaded, Notify, QStringLiteral("Error Carga Archivo"),
         QStringLiteral("Archivo %File no pudo cargarse.  Error: %ErrorText.")},
        {Msg::MetafileReadFailed, Fatal, QStringLiteral("WMF Error"),
         QStringLiteral("La lectura del siguiente registro de %File ha fallado.")},
        {Msg::FormCannotInsert, Notify, QStringLiteral("Pedido Inválido"),
         QStringLiteral("Esta Ficha no puede ser usada para insertar un registro")},
        {Msg::TransactionFailed, Notify, QStringLiteral("Transacción Cancelada"),
         QStringLiteral("Error: (%ErrorText) al intentar enmarcar una transacción sobre tabla %File.")},
        {Msg::NothingToProcess, Notify, QStringLiteral("No hay Registros"),
         QStringLiteral("No se encontraron registros disponibles para procesar.")},
        {Msg::TableOpenFailed, Fatal, QStringLiteral("Error de Acceso"),
         QStringLiteral("Archivo (%File) no pudo ser abierto.  Error: %ErrorText.")},
        {Msg::ProcedureUndefined, Notify, QStringLiteral("Procedimiento no definido"),
         QStringLiteral("El Procedimiento %Message no fue definido.")},
        {Msg::UpdateFailed, Notify, QStringLiteral("Registro no fue Actualizado"),
         QStringLiteral("Un error (%ErrorText) fue experimentado al realizar cambioses to the %File file.")},
        {Msg::KeyNotRebuilt, Fatal, QStringLiteral("Clave no fue reconstruida"),
         QStringLiteral("Error: (%ErrorText) reparando clave para tabla: %File.")},
        {Msg::KeyInvalid, Notify, QStringLiteral("Clave Inválida"),
         QStringLiteral("%File : Clave inválida. Clave debe ser reconstruida.")},
        {Msg::RecordLocked, Notify, QStringLiteral("Registro NO leido"),
         QStringLiteral("Un registro bloqueado por otra terminal fue encontrado al leer de tabla %File .")},
        {Msg::DeleteBlocked, Notify, QStringLiteral("Error de Integridad Referencial (Borrado)"),
         QStringLiteral(
             "Este registro esta siendo referenciado desde la tabla %File. Este registro no puede ser eliminado mientras exista esta referencia.")},
        {Msg::ChangeBlocked, Notify, QStringLiteral("Error de Integridad Referencial (Actualización)"),
         QStringLiteral(
             "Este registro esta siendo referenciado desde la tabla %File. Los campo(s) linkeado(s) fueron configurados para que no permitan el cambio (RESTRICT en DCT) y serán vueltos a su valor original.")},
        {Msg::AutoNumberRetry, User, QStringLiteral("Error AutoNumeración"),
         QStringLiteral(
             "Los intentos para numerar automaticamente han fallado. Error: %ErrorText. ¿ Intentar nuevamente?")},
        {Msg::AskRetryDelete, User, QStringLiteral("Error en Borrar Registro"),
         QStringLiteral("Un error fue experimentado al borrar el registro. ¿Desea intentar borrar nuevamente?")},
        {Msg::AskRetrySave, User, QStringLiteral("Error al Actualizar"),
         QStringLiteral("Un error se ha producido al grabar el registro. ¿Desea intentar grabarlo nuevamente?")},
        {Msg::AskSave, User, QStringLiteral("Guardar Registro"), QStringLiteral("¿ Desea guardar los cambios?")},
        {Msg::TopReachedWrap, User, QStringLiteral("Comienzo de Archivo"),
         QStringLiteral(
             "El comienzo del archivo fue encontrado. ¿ Desea comenzar nuevamente desde el final del archivo?")},
        {Msg::EndReachedWrap, User, QStringLiteral("Error Fin de Archivo"),
         QStringLiteral("El fin de Archivo fue encontrado . ¿ Desea comenzar nuevamente desde el comienzo ?")},
        {Msg::FormCannotChange, Notify, QStringLiteral("Pedido Inválido"),
         QStringLiteral("Esta Ficha no puede ser usada para Actualizar un registro")},
        {Msg::TableNotOpen, Program, QStringLiteral("Error de Uso"),
         QStringLiteral("Se ha intentado utilizar la tabla (%File) antes de estar ABIERTA")},
        {Msg::ViewNotOpened, Notify, QStringLiteral("Error al Abrir Vista"),
         QStringLiteral(
             "Error: (%ErrorText) al intentar abrir la vista (VIEW) actual. Filtros y Rangos serán ignorados.")},
        {Msg::QueryColumnUnsupported, Notify, QStringLiteral("Columna no soportada en QBE"),
         QStringLiteral("La columna salbada en el QBE , %Field no es soportado.")},
        {Msg::MailError, Notify, QStringLiteral("Error SMTP"),
         QStringLiteral("Ha ocurrido el siguiente Error SMTP: %Message ")},
        {Msg::NewsError, Notify, QStringLiteral("NNTP Error"), QStringLiteral("%Message ")},
        {Msg::SocketError, Notify, QStringLiteral("Error Winsock "), QStringLiteral("%Message ")},
        {Msg::MetafileQueueFailed, Fatal, QStringLiteral("WMF Parser Error"),
         QStringLiteral("Adding record to queue failed. Parsing %File.")},
        {Msg::MetafileInvalid, Fatal, QStringLiteral("WMF Error"),
         QStringLiteral("El Archivo %File no es un WMF Valido.")},
        {Msg::MetafileBadControl, Fatal, QStringLiteral("WMF Error"),
         QStringLiteral("Invalid %Field control found. Parsing %File.")},
        {Msg::MetafileFieldMissing, Fatal, QStringLiteral("WMF Error"),
         QStringLiteral("No se ha encontrado el campo %Field en el Archivo %File.")},
        {Msg::ReportBadComment, Notify, QStringLiteral("Report Writer Error"),
         QStringLiteral("Poorly Formed Comment String \"%Message\" at Position %Field.")},
        {Msg::ReportBadProperty, Notify, QStringLiteral("Report Writer Error"),
         QStringLiteral("Propiedad desconocida %Message.")},
    };
    // The vector becomes a span, which copies no entry and owns none. That is sound because the
    // table is static: it is built on the first call, once even if several threads call together,
    // and is const, so it never grows or moves its entries. Later calls return a view of the same
    // entries. Were the table an ordinary local variable, the span would point at freed memory as
    // soon as the function returned.
    return table;
}

} // namespace traspaso
