/*
 * Reads and writes the bound storage through a FieldRef built for each call, so record fields and
 * program variables share the same conversions. An unbound Variable reads as empty or 0 and
 * ignores writes.
 */
#include "platform/framework/files/Variable.h"

#include "platform/runtime/Cp1252.h"

namespace fw {

Variable::Variable(const FieldRef &field)
{
    if (!field)
        return;
    m_data = field.data();
    // Only type and size are carried over; the offset stays 0 because data() already points at the
    // field itself.
    m_def = def(field.def()->type, field.def()->size);
}

bool Variable::isNumeric() const
{
    return m_def.type == drv::FieldType::Byte || m_def.type == drv::FieldType::Short
        || m_def.type == drv::FieldType::Long;
}

int Variable::capacity() const
{
    switch (m_def.type) {
    case drv::FieldType::String:
        return m_def.size;
    case drv::FieldType::CString:
        // One byte is kept for the terminating zero, so a CSTRING of 20 holds 19 characters.
        return m_def.size - 1;
    case drv::FieldType::Byte:
        // The numeric widths fit the longest values: 255, -32768 and -2147483648.
        return 3;
    case drv::FieldType::Short:
        return 6;
    case drv::FieldType::Long:
        return 11;
    }
    return 0;
}

QByteArray Variable::bytes() const
{
    return m_data ? ref().text() : QByteArray();
}

void Variable::setBytes(const QByteArray &value) const
{
    if (m_data)
        ref().assign(value);
}

QString Variable::text() const
{
    return cp1252::toQString(bytes());
}

void Variable::setText(const QString &value) const
{
    setBytes(cp1252::fromQString(value));
}

std::int64_t Variable::number() const
{
    return m_data ? ref().number() : 0;
}

void Variable::setNumber(std::int64_t value) const
{
    if (m_data)
        ref().assign(value);
}

} // namespace fw
