/*
 * Gives IDCAMPOS its two managers, with two keys that are not auto-numbered, and adds a lower
 * bound to the validation of one field.
 */
#include "core/TableManagers.h"

#include "core/Globals.h"
#include "platform/framework/messages/MessageIds.h"

namespace Hide::Access {

IDCAMPOS::IDCAMPOS(Thread &t)
    : TableAccess(
        t, "IDCAMPOS", t.Files.IDCAMPOS, t.Access.IDCAMPOS,
        {{::IDCAMPOS::IDCAMPOSIDCAMPO, "Por Id. Campos", false}, {::IDCAMPOS::IDCAMPOSTABLA, "Por Id. Campo", false}})
{
}

// The order number of a field-map row is at least 1.
fw::Level IDCAMPOS::ValidateFieldServer(unsigned id, bool handleErrors)
{
    fw::Level result = TableAccess::ValidateFieldServer(id, handleErrors);
    // Field 4 is ORDEN, the fourth of the record, read from the thread's buffer: 0 gives Notify,
    // while 1 keeps the level of the base check. Without handleErrors the level is returned and no
    // message is thrown.
    if (id == 4) {
        errors().SetField(QStringLiteral("Orden"));
        if (m_thread.IDCAMPOS.ORDEN < 1)
            result = fw::Notify;
        if (result != fw::Benign && handleErrors)
            result = errors().ThrowMessage(fw::Msg::BelowLowerBound, QStringLiteral("1"));
    }
    return result;
}

} // namespace Hide::Access

namespace Hide::Relate {

IDCAMPOS::IDCAMPOS(Thread &t, std::unique_ptr<Hide::Access::IDCAMPOS> access)
    : TableRelate(t, std::move(access), t.Relate.IDCAMPOS)
{
}

} // namespace Hide::Relate
