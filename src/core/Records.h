#pragma once

#include "platform/runtime/FixedString.h"

#include <cstddef>
#include <cstdint>

// The record images of the tables, byte for byte: fields follow each other
// with no gap, numbers little-endian.
#pragma pack(push, 1)

namespace PEO {
struct RECORD {
    std::int32_t ID = 0;
    rt::String<30> FIRSTNAME;
    rt::String<30> LASTNAME;
    rt::String<1> GENDER;
};
enum Key { KeyId = 0, KeyLastName = 1 };
} // namespace PEO

namespace A_PEO {
using RECORD = PEO::RECORD;
enum Key { KeyId = 0, KeyLastName = 1 };
} // namespace A_PEO

namespace IDCAMPOS {
struct RECORD {
    rt::String<20> TABLA;
    std::int16_t IDCAMPO = 0;
    rt::String<20> CAMPO;
    std::int16_t ORDEN = 0;
};
enum Key { IDCAMPOSIDCAMPO = 0, IDCAMPOSTABLA = 1 };
} // namespace IDCAMPOS

namespace MENUS {
struct RECORD {
    rt::CString<101> IDMENU;
    rt::CString<101> DESCRIPCION;
    std::int16_t EQUIVALENTE = 0;
    std::int32_t USE = 0;
};
enum Key { KEYIDMENU = 0 };
} // namespace MENUS

namespace USUSU {
struct RECORD {
    rt::CString<31> USUARIO;
    rt::CString<51> PASSWORD;
};
enum Key { KEYUSUARIO = 0 };
} // namespace USUSU

namespace USXMN {
struct RECORD {
    rt::CString<31> USUARIO;
    rt::CString<101> IDMENU;
    rt::CString<21> ACCION;
};
enum Key { KEYUSUARIO = 0, KEYIDMENU = 1 };
} // namespace USXMN

// The journal of loads: one row per load (its own auto-number), kept in
// PEO's file beside the people so that a load and its row are written in one
// transaction.
namespace CARGAS {
struct RECORD {
    std::int32_t ID = 0;
    rt::String<19> FECHA;       // when the load began, "yyyy-MM-dd HH:mm:ss"
    rt::String<255> ARCHIVO;    // the text file, its whole path
    rt::String<20> TAMANO;      // its size in bytes, in digits
    rt::String<19> MODIFICADO;  // when it was last written
    rt::String<1> SEPARADOR;    // ":", ";" or "_"
    rt::String<1> MODO;         // "M" manual, "A" automatic, "R" the fast load
    rt::String<255> MAPA;       // the field map as it was: "1=PEO:FIRSTNAME, 2=PEO:LASTNAME"
    std::int32_t REGISTROS = 0; // records stored
    std::int32_t LINEAS = 0;    // lines read
    std::int32_t PRIMERO = 0;   // the first and last identifier stored, 0 when none
    std::int32_t ULTIMO = 0;
    rt::String<255> RANGOS;    // the identifiers stored as ranges, for reading: "1-40, 43"
    std::uint8_t FIN = 0;      // how it ended (LoadEnd in core/LoadEntries.h)
    rt::String<19> DESHECHA;   // when it was undone; blank while it is not
    std::int32_t DESHECHOS = 0; // records the undo removed
};
enum Key { KeyId = 0 };
} // namespace CARGAS

// The identifiers a load stored, in runs of consecutive ones, with a digest
// of each record's values as stored: a record belongs to the load while its
// identifier is among these and its values still give the digest.
namespace CARGASREG {
inline constexpr int kPerRow = 128; // identifiers in one row at most
inline constexpr int kDigestChars = 8; // a 48-bit digest, six bits a character
struct RECORD {
    std::int32_t CARGA = 0;   // CARGAS:ID
    std::int32_t PRIMERO = 0; // the first identifier of the run
    std::int16_t CUANTOS = 0; // how many follow on from it, the first included
    rt::String<kPerRow * kDigestChars> HUELLAS; // a digest per identifier, 8 characters of 0-9 A-Z a-z - _ each
};
enum Key { KeyCarga = 0 };
} // namespace CARGASREG

// The loader's text files: one line per record.
namespace ARCTMP {
struct RECORD {
    rt::String<255> LINEA;
};
} // namespace ARCTMP

namespace A1 {
struct RECORD {
    rt::String<255> TEXTLINE;
};
} // namespace A1

// An entry of the global queue that the field picker lists.
namespace ESTTBL {
struct RECORD {
    std::int16_t IDCAMPO = 0;
    rt::CString<255> NOMBRE;
};
} // namespace ESTTBL

#pragma pack(pop)

static_assert(sizeof(PEO::RECORD) == 65);
static_assert(offsetof(PEO::RECORD, FIRSTNAME) == 4 && offsetof(PEO::RECORD, LASTNAME) == 34
              && offsetof(PEO::RECORD, GENDER) == 64);
static_assert(sizeof(IDCAMPOS::RECORD) == 44);
static_assert(offsetof(IDCAMPOS::RECORD, IDCAMPO) == 20 && offsetof(IDCAMPOS::RECORD, CAMPO) == 22
              && offsetof(IDCAMPOS::RECORD, ORDEN) == 42);
static_assert(sizeof(MENUS::RECORD) == 208);
static_assert(offsetof(MENUS::RECORD, DESCRIPCION) == 101 && offsetof(MENUS::RECORD, EQUIVALENTE) == 202
              && offsetof(MENUS::RECORD, USE) == 204);
static_assert(sizeof(USUSU::RECORD) == 82 && offsetof(USUSU::RECORD, PASSWORD) == 31);
static_assert(sizeof(USXMN::RECORD) == 153);
static_assert(offsetof(USXMN::RECORD, IDMENU) == 31 && offsetof(USXMN::RECORD, ACCION) == 132);
static_assert(sizeof(CARGAS::RECORD) == 869 && offsetof(CARGAS::RECORD, REGISTROS) == 574
              && offsetof(CARGAS::RECORD, FIN) == 845);
static_assert(sizeof(CARGASREG::RECORD) == 1034 && offsetof(CARGASREG::RECORD, HUELLAS) == 10);
static_assert(sizeof(ARCTMP::RECORD) == 255 && sizeof(A1::RECORD) == 255);
static_assert(sizeof(ESTTBL::RECORD) == 257);
