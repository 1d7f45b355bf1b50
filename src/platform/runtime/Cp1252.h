#pragma once

#include "platform/runtime/Cp1252Bytes.h"

#include <QByteArray>
#include <QString>

// Windows-1252 between the records' bytes and Qt's text; the conversions on
// plain bytes are in Cp1252Bytes.h.
namespace cp1252 {

QString toQString(const char *bytes, qsizetype size);
inline QString toQString(const QByteArray &bytes)
{
    return toQString(bytes.constData(), bytes.size());
}
QByteArray fromQString(const QString &text);

// Upper case of every byte, as upper(unsigned char) gives it.
QByteArray upper(const QByteArray &bytes);

} // namespace cp1252
