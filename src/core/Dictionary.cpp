#include "core/Dictionary.h"

#include "core/Records.h"

#include <cstddef>

namespace Dct {

using drv::FieldType;

namespace {

// The related tables share one connection, so that a cascade is one transaction.
constexpr const char *kMenuGroup = "MENUS";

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
    drv::KeyDef last{keyLast, "KeyLastName", {2}};
    last.noCase = true;
    t.keys = {id, last};
    t.journal = drv::Journal::Wal;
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
        drv::KeyDef byField{"IDCAMPOS:IDCAMPOSIDCAMPO", "IDCAMPOSIDCAMPO", {0, 1}};
        byField.unique = true;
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
        drv::KeyDef byUser{"USXMN:KEYUSUARIO", "KEYUSUARIO", {0, 1}};
        byUser.unique = true;
        byUser.noCase = true;
        byUser.primary = true;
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

} // namespace Dct
