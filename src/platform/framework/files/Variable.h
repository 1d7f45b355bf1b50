#pragma once

#include "platform/drivers/DriverTypes.h"
#include "platform/framework/files/FieldRef.h"
#include "platform/runtime/FixedString.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace fw {

// A reference to the variable a control shows: a record field, a STRING or
// CSTRING variable, or a number. The variable holds Windows-1252 bytes; the
// control sees Unicode text.
class Variable {
public:
    Variable() = default;
    template <int N>
    Variable(rt::String<N> &v) : m_data(v.data), m_def(def(drv::FieldType::String, N))
    {
    }
    template <int N>
    Variable(rt::CString<N> &v) : m_data(v.data), m_def(def(drv::FieldType::CString, N))
    {
    }
    // Plain numbers only: a number inside a packed record is not aligned, so
    // bind it through its FieldRef (FileManager::Field) instead.
    Variable(std::int32_t &v) : m_data(reinterpret_cast<char *>(&v)), m_def(def(drv::FieldType::Long, 4)) { }
    Variable(std::int16_t &v) : m_data(reinterpret_cast<char *>(&v)), m_def(def(drv::FieldType::Short, 2)) { }
    Variable(std::uint8_t &v) : m_data(reinterpret_cast<char *>(&v)), m_def(def(drv::FieldType::Byte, 1)) { }
    Variable(const FieldRef &field);

    explicit operator bool() const { return m_data != nullptr; }
    bool isNumeric() const;
    // Characters a text can hold; digits of a number, with its sign.
    int capacity() const;

    // Windows-1252 bytes without padding; a number in decimal.
    QByteArray bytes() const;
    void setBytes(const QByteArray &value) const;
    QString text() const;
    void setText(const QString &value) const;
    std::int64_t number() const;
    void setNumber(std::int64_t value) const;

    // The same storage.
    bool refersTo(const void *data) const { return m_data == data; }

private:
    static drv::FieldDef def(drv::FieldType type, int size) { return {"", "", type, 0, size}; }
    FieldRef ref() const { return FieldRef(m_data, m_def); }

    char *m_data = nullptr;
    drv::FieldDef m_def{"", "", drv::FieldType::Long, 0, 0};
};

} // namespace fw
