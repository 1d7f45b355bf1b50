#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

// Windows-1252, the code page of every text the records hold. The five
// bytes that the code page leaves undefined map to the C1 controls of the
// same value, so that all 256 byte values survive a round trip.
namespace cp1252 {

char16_t ToUnicode(unsigned char byte);
// '?' for a character that the code page cannot hold.
unsigned char FromUnicode(char16_t ch);

QString ToQString(const char *bytes, qsizetype size);
inline QString ToQString(const QByteArray &bytes)
{
    return ToQString(bytes.constData(), bytes.size());
}
QByteArray FromQString(const QString &text);

// Upper case within the code page ("ñ" -> "Ñ", "é" -> "É", "ÿ" -> "Ÿ").
unsigned char Upper(unsigned char byte);
QByteArray Upper(const QByteArray &bytes);

// Straight between UTF-8 and Windows-1252 bytes, for the table driver.
void AppendUtf8(std::string &out, const char *bytes, std::size_t size);
// Decodes UTF-8 into at most capacity bytes; returns the number written.
// Invalid UTF-8 is taken byte by byte.
std::size_t FromUtf8(std::string_view utf8, char *out, std::size_t capacity);

// True when the bytes are valid UTF-8 (with or without a byte-order mark).
bool IsValidUtf8(const char *bytes, std::size_t size);

} // namespace cp1252
