/*
 * Gives USXMN its two managers and validates its three fields: the user and the menu must exist in
 * their parent tables, and the action must be one of a fixed list. The parent lookups share one
 * routine, which borrows the parent's manager and its record buffer for the time of the search.
 */
#include "core/TableManagers.h"

#include "platform/framework/messages/MessageIds.h"

#include <QByteArray>

namespace Hide::Access {

USXMN::USXMN(Thread &t)
    : TableAccess(t, "USXMN", t.Files.USXMN, t.Access.USXMN,
                  {{::USXMN::KEYUSUARIO, "Por Usuario", false}, {::USXMN::KEYIDMENU, "Por Id. Menu", false}})
{
}

// Looks the parent up by its case-insensitive key, leaving the parent's
// record and position as they were, found or not.
fw::Level USXMN::lookUp(fw::FileManager &parent, int key, int thisField, const char *description, const char *table,
                        bool handleErrors)
{
    errors().SetField(QString::fromUtf8(description));
    const bool announced = parent.isOpened();
    if (!announced)
        parent.open();
    // Saved before the key value is written into the parent's own buffer. The restore comes before
    // the close, and only a parent that was opened here is closed.
    const fw::FileManager::State saved = parent.SaveFile();
    // The parent's key is its first field.
    parent.Field(1).assign(Field(thisField).text());
    fw::Level result = parent.tryFetch(key) == fw::Benign ? fw::Benign : fw::Notify;
    if (result != fw::Benign && handleErrors)
        result = errors().ThrowMessage(fw::Msg::NotInTable, QString::fromLatin1(table));
    parent.RestoreFile(saved);
    if (!announced)
        parent.close();
    return result;
}

fw::Level USXMN::ValidateFieldServer(unsigned id, bool handleErrors)
{
    fw::Level result = TableAccess::ValidateFieldServer(id, handleErrors);
    switch (id) {
    case 1:
        result = lookUp(*m_thread.Access.USUSU, ::USUSU::KEYUSUARIO, 1, "Usuario", "USUSU", handleErrors);
        break;
    case 2:
        result = lookUp(*m_thread.Access.MENUS, ::MENUS::KEYIDMENU, 2, "Id. Menu", "MENUS", handleErrors);
        break;
    case 3: {
        errors().SetField(QStringLiteral("Accion"));
        // The brackets make the whole word count: "Mostrar" is sought as "]Mostrar[" and found,
        // while "Mostr" or an empty value is not.
        const QByteArray item = "]" + m_thread.USXMN.ACCION.bytes() + "[";
        if (!QByteArrayLiteral("]Habilitar[]Deshabilitar[]Mostrar[]Ocultar[").contains(item))
            result = fw::Notify;
        if (result != fw::Benign && handleErrors)
            result = errors().ThrowMessage(fw::Msg::ValueNotListed,
                                           QStringLiteral("'Habilitar','Deshabilitar','Mostrar','Ocultar'"));
        break;
    }
    default:
        break;
    }
    return result;
}

} // namespace Hide::Access

namespace Hide::Relate {

USXMN::USXMN(Thread &t, std::unique_ptr<Hide::Access::USXMN> access) : TableRelate(t, std::move(access), t.Relate.USXMN)
{
}

void USXMN::DeferedAddRelations()
{
    // The child side names just its parents; USUSU and MENUS give the key, the rules and the
    // linked fields. Both managers must exist by now, since their references are followed.
    AddRelation(*m_thread.Relate.USUSU);
    AddRelation(*m_thread.Relate.MENUS);
}

} // namespace Hide::Relate
