#pragma once

#include "platform/drivers/DriverTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string_view>

namespace fw {

// A reference to one field of a record image, found by its number, with
// assignment that converts to the field's type.
class FieldRef {
public:
    FieldRef() = default;
    FieldRef(void *record, const drv::FieldDef &def) : m_record(static_cast<char *>(record)), m_def(&def) { }

    explicit operator bool() const { return m_def != nullptr; }
    const drv::FieldDef *def() const { return m_def; }
    char *data() const { return m_record + m_def->offset; }

    // Text (Windows-1252 bytes) assigned as text is assigned to the field:
    // a text field takes it cut to its width or padded; a number its numeric value.
    void assign(std::string_view text);
    void assign(const QByteArray &text) { assign(std::string_view(text.constData(), std::size_t(text.size()))); }
    void assign(std::int64_t number);
    // The value as text: a number in decimal, a STRING without its padding,
    // a CSTRING up to its NUL.
    QByteArray text() const;
    std::int64_t number() const;
    bool isNumeric() const;
    // Zero or blank.
    void clear();
    // The lowest or highest value the field can hold (for positioning in a key).
    void setLowest();
    void setHighest();
    bool isEmpty() const;
    bool sameValue(const FieldRef &other) const;

private:
    char *m_record = nullptr;
    const drv::FieldDef *m_def = nullptr;
};

// Reflection by field number, counted from 1 in declaration order.
FieldRef whatField(void *record, const drv::TableDef &table, int number);
QString whoField(const drv::TableDef &table, int number); // the declared label, "PEO:FIRSTNAME"
int howManyFields(const drv::TableDef &table);
// The number of the field that lies at `field` inside `record`; 0 for an address that is no field's.
int fieldNumber(const void *record, const drv::TableDef &table, const void *field);

} // namespace fw
