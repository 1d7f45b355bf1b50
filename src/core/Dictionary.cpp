/*
 * Describes to the driver how the record structs are laid out and keyed: the qualified name,
 * column name, type, offset and size of each field, then the keys. Each table function builds its
 * description on the first call and returns a reference to that same object afterwards. Keys name
 * their fields by position, from 0, in the fields list, so inserting or moving a field means
 * renumbering the keys under it. CARGAS and CARGASREG take people as their home, while the three
 * menu tables share a connection group.
 */
#include "core/Dictionary.h"

#include "core/Records.h"

#include <cstddef>

namespace Dct {

using drv::FieldType;

namespace {

// The related tables share one connection, so that a cascade is one transaction.
constexpr const char *kMenuGroup = "MENUS";

// Both views of the PEO file come from here, so a change to a field, key or journal reaches people
// and A_PEOPLE together. Only the label, the prefix and the qualified names differ; disk name,
// column names and offsets are the same for both.
drv::TableDef peopleLike(const char *label, const char *prefixedId, const char *prefixedFirst, const char *prefixedLast,
                         const char *prefixedGender, const char *prefix, const char *keyId, const char *keyLast)
{
    drv::TableDef t;
    t.label = label;
    t.prefix = prefix;
    t.diskName = "PEO";
    t.recordSize = sizeof(PEO::RECORD);
    t.fields = {
        {prefixedId, "ID", FieldType::Long, offsetof(PEO::RECORD, ID), 4},
        {prefixedFirst, "FIRSTNAME", FieldType::String, offsetof(PEO::RECORD, FIRSTNAME), 30},
        {prefixedLast, "LASTNAME", FieldType::String, offsetof(PEO::RECORD, LASTNAME), 30},
        {prefixedGender, "GENDER", FieldType::String, offsetof(PEO::RECORD, GENDER), 1},
    };
    drv::KeyDef id{keyId, "KeyId", {0}};
    id.unique = true;
    id.noCase = true;
    id.excludeEmpty = true;
    id.autoNumber = true;
    // Position 2 is LASTNAME. The key is not marked unique, so several people can share a last
    // name.
    drv::KeyDef last{keyLast, "KeyLastName", {2}};
    last.noCase = true;
    t.keys = {id, last};
    t.journal = drv::Journal::Wal;
    // The guests are given by name and not by calling CARGAS() and CARGASREG(): those two call
    // people() while they are being built, and a call back from here would re-enter the
    // initialisation of a static still under way, which C++ leaves undefined. The names must match
    // the ones those tables declare.
    t.guests = {"CARGAS", "CARGASREG"};
    return t;
}

} // namespace

const drv::TableDef &people()
{
    static const drv::TableDef t = peopleLike("people", "PEO:ID", "PEO:FIRSTNAME", "PEO:LASTNAME", "PEO:GENDER", "PEO",
                                              "PEO:KeyId", "PEO:KeyLastName");
    return t;
}

const drv::TableDef &A_PEOPLE()
{
    static const drv::TableDef t = peopleLike("A_PEOPLE", "A_PEO:ID", "A_PEO:FIRSTNAME", "A_PEO:LASTNAME",
                                              "A_PEO:GENDER", "A_PEO", "A_PEO:KeyId", "A_PEO:KeyLastName");
    return t;
}

const drv::TableDef &IDCAMPOS()
{
    // The lambda runs once, when the static is first reached; a second thread arriving meanwhile
    // waits until it has finished.
    static const drv::TableDef t = [] {
        drv::TableDef d;
        d.label = "IDCAMPOS";
        d.prefix = "IDCAMPOS";
        d.diskName = "IDCAMPOS";
        d.recordSize = sizeof(::IDCAMPOS::RECORD);
        d.fields = {
            {"IDCAMPOS:TABLA", "TABLA", FieldType::String, offsetof(::IDCAMPOS::RECORD, TABLA), 20},
            {"IDCAMPOS:IDCAMPO", "IDCAMPO", FieldType::Short, offsetof(::IDCAMPOS::RECORD, IDCAMPO), 2},
            {"IDCAMPOS:CAMPO", "CAMPO", FieldType::String, offsetof(::IDCAMPOS::RECORD, CAMPO), 20},
            {"IDCAMPOS:ORDEN", "ORDEN", FieldType::Short, offsetof(::IDCAMPOS::RECORD, ORDEN), 2},
        };
        // TABLA with IDCAMPO: within one table name a field number can be mapped only once.
        drv::KeyDef byField{"IDCAMPOS:IDCAMPOSIDCAMPO", "IDCAMPOSIDCAMPO", {0, 1}};
        byField.unique = true;
        // TABLA with ORDEN, which is position 3 and not 2. walkFieldMap reads along this key, so
        // it is what brings the rows of a name together and in ascending order number; being
        // unique, it also keeps two rows of a name from sharing an order number.
        drv::KeyDef byOrder{"IDCAMPOS:IDCAMPOSTABLA", "IDCAMPOSTABLA", {0, 3}};
        byOrder.unique = true;
        byOrder.primary = true;
        d.keys = {byField, byOrder};
        d.journal = drv::Journal::Wal;
        return d;
    }();
    return t;
}

const drv::TableDef &MENUS()
{
    static const drv::TableDef t = [] {
        drv::TableDef d;
        d.label = "MENUS";
        d.prefix = "MENUS";
        d.diskName = "MENUS";
        d.recordSize = sizeof(::MENUS::RECORD);
        d.fields = {
            {"MENUS:IDMENU", "IDMENU", FieldType::CString, offsetof(::MENUS::RECORD, IDMENU), 101},
            {"MENUS:DESCRIPCION", "DESCRIPCION", FieldType::CString, offsetof(::MENUS::RECORD, DESCRIPCION), 101},
            {"MENUS:EQUIVALENTE", "EQUIVALENTE", FieldType::Short, offsetof(::MENUS::RECORD, EQUIVALENTE), 2},
            {"MENUS:USE", "USE", FieldType::Long, offsetof(::MENUS::RECORD, USE), 4},
        };
        drv::KeyDef id{"MENUS:KEYIDMENU", "KEYIDMENU", {0}};
        id.unique = true;
        id.noCase = true;
        id.primary = true;
        d.keys = {id};
        d.journal = drv::Journal::Rollback;
        // MENUS, USUSU and USXMN name the same group and the same journal mode; change either in
        // all three together, or one table parts from the others in a cascade.
        d.group = kMenuGroup;
        return d;
    }();
    return t;
}

const drv::TableDef &USUSU()
{
    static const drv::TableDef t = [] {
        drv::TableDef d;
        d.label = "USUSU";
        d.prefix = "USUSU";
        d.diskName = "USUSU";
        d.recordSize = sizeof(::USUSU::RECORD);
        d.fields = {
            {"USUSU:USUARIO", "USUARIO", FieldType::CString, offsetof(::USUSU::RECORD, USUARIO), 31},
            {"USUSU:PASSWORD", "PASSWORD", FieldType::CString, offsetof(::USUSU::RECORD, PASSWORD), 51},
        };
        drv::KeyDef user{"USUSU:KEYUSUARIO", "KEYUSUARIO", {0}};
        user.unique = true;
        // With noCase on a unique key, two user names that differ only in letter case count as the
        // same user.
        user.noCase = true;
        user.primary = true;
        d.keys = {user};
        d.journal = drv::Journal::Rollback;
        d.group = kMenuGroup;
        return d;
    }();
    return t;
}

const drv::TableDef &USXMN()
{
    static const drv::TableDef t = [] {
        drv::TableDef d;
        d.label = "USXMN";
        d.prefix = "USXMN";
        d.diskName = "USXMN";
        d.recordSize = sizeof(::USXMN::RECORD);
        d.fields = {
            {"USXMN:USUARIO", "USUARIO", FieldType::CString, offsetof(::USXMN::RECORD, USUARIO), 31},
            {"USXMN:IDMENU", "IDMENU", FieldType::CString, offsetof(::USXMN::RECORD, IDMENU), 101},
            {"USXMN:ACCION", "ACCION", FieldType::CString, offsetof(::USXMN::RECORD, ACCION), 21},
        };
        // User, then menu. ACCION is in neither key, so a user has at most one row, and thus one
        // action, for a given menu.
        drv::KeyDef byUser{"USXMN:KEYUSUARIO", "KEYUSUARIO", {0, 1}};
        byUser.unique = true;
        byUser.noCase = true;
        byUser.primary = true;
        // The same pair the other way round, so that the rows of one menu can be reached without
        // knowing the users.
        drv::KeyDef byMenu{"USXMN:KEYIDMENU", "KEYIDMENU", {1, 0}};
        byMenu.unique = true;
        byMenu.noCase = true;
        d.keys = {byUser, byMenu};
        d.journal = drv::Journal::Rollback;
        d.group = kMenuGroup;
        return d;
    }();
    return t;
}

const drv::TableDef &CARGAS()
{
    using R = ::CARGAS::RECORD;
    static const drv::TableDef t = [] {
        drv::TableDef d;
        d.label = "CARGAS";
        d.prefix = "CARGAS";
        d.diskName = "CARGAS";
        d.recordSize = sizeof(R);
        // Texts built in core/LoadEntries.cpp have to fit these sizes: 19 is the length of
        // "yyyy-MM-dd HH:mm:ss", used for FECHA and MODIFICADO, and the range list is cut to the
        // size of RANGOS. FIN holds the number of a LoadEnd value.
        d.fields = {
            {"CARGAS:ID", "ID", FieldType::Long, offsetof(R, ID), 4},
            {"CARGAS:FECHA", "FECHA", FieldType::String, offsetof(R, FECHA), 19},
            {"CARGAS:ARCHIVO", "ARCHIVO", FieldType::String, offsetof(R, ARCHIVO), 255},
            {"CARGAS:TAMANO", "TAMANO", FieldType::String, offsetof(R, TAMANO), 20},
            {"CARGAS:MODIFICADO", "MODIFICADO", FieldType::String, offsetof(R, MODIFICADO), 19},
            {"CARGAS:SEPARADOR", "SEPARADOR", FieldType::String, offsetof(R, SEPARADOR), 1},
            {"CARGAS:MODO", "MODO", FieldType::String, offsetof(R, MODO), 1},
            {"CARGAS:MAPA", "MAPA", FieldType::String, offsetof(R, MAPA), 255},
            {"CARGAS:REGISTROS", "REGISTROS", FieldType::Long, offsetof(R, REGISTROS), 4},
            {"CARGAS:LINEAS", "LINEAS", FieldType::Long, offsetof(R, LINEAS), 4},
            {"CARGAS:PRIMERO", "PRIMERO", FieldType::Long, offsetof(R, PRIMERO), 4},
            {"CARGAS:ULTIMO", "ULTIMO", FieldType::Long, offsetof(R, ULTIMO), 4},
            {"CARGAS:RANGOS", "RANGOS", FieldType::String, offsetof(R, RANGOS), 255},
            {"CARGAS:FIN", "FIN", FieldType::Byte, offsetof(R, FIN), 1},
            {"CARGAS:DESHECHA", "DESHECHA", FieldType::String, offsetof(R, DESHECHA), 19},
            {"CARGAS:DESHECHOS", "DESHECHOS", FieldType::Long, offsetof(R, DESHECHOS), 4},
        };
        drv::KeyDef id{"CARGAS:KeyId", "KeyId", {0}};
        id.unique = true;
        id.excludeEmpty = true;
        id.autoNumber = true;
        d.keys = {id};
        d.journal = drv::Journal::Wal;
        // Calling people() here makes sure that its description exists first. The pointer stays
        // good because that description is a static which is not rebuilt.
        d.home = &people();
        return d;
    }();
    return t;
}

const drv::TableDef &CARGASREG()
{
    using R = ::CARGASREG::RECORD;
    static const drv::TableDef t = [] {
        drv::TableDef d;
        d.label = "CARGASREG";
        d.prefix = "CARGASREG";
        d.diskName = "CARGASREG";
        d.recordSize = sizeof(R);
        // HUELLAS is one block of kPerRow digests with no separators, each kDigestChars long. With
        // 8 characters a digest, number 3 counted from 0 starts at byte 24; digestAt and
        // setDigestAt work out the place in the same way.
        d.fields = {
            {"CARGASREG:CARGA", "CARGA", FieldType::Long, offsetof(R, CARGA), 4},
            {"CARGASREG:PRIMERO", "PRIMERO", FieldType::Long, offsetof(R, PRIMERO), 4},
            {"CARGASREG:CUANTOS", "CUANTOS", FieldType::Short, offsetof(R, CUANTOS), 2},
            {"CARGASREG:HUELLAS", "HUELLAS", FieldType::String, offsetof(R, HUELLAS),
             ::CARGASREG::kPerRow * ::CARGASREG::kDigestChars},
        };
        // Load, then first identifier: the rows of a load lie together in ascending PRIMERO, and
        // one load cannot have two rows starting at the same identifier.
        drv::KeyDef byLoad{"CARGASREG:KeyCarga", "KeyCarga", {0, 1}};
        byLoad.unique = true;
        byLoad.primary = true;
        d.keys = {byLoad};
        d.journal = drv::Journal::Wal;
        d.home = &people();
        return d;
    }();
    return t;
}

} // namespace Dct
