/*
 * Converts between Windows-1252 bytes and QString and upper-cases byte strings, one character at a
 * time through the mappings on single bytes.
 */
#include "platform/runtime/Cp1252.h"

namespace cp1252 {

QString toQString(const char *bytes, qsizetype size)
{
    QString s(size, Qt::Uninitialized);
    QChar *out = s.data();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = QChar(toUnicode(static_cast<unsigned char>(bytes[i])));
    return s;
}

QByteArray fromQString(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A character beyond U+FFFF takes two QChars but gives one '?'. A lone surrogate becomes
        // '?' through fromUnicode.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append('?');
            ++i;
            continue;
        }
        out.append(static_cast<char>(fromUnicode(c.unicode())));
    }
    return out;
}

QByteArray upper(const QByteArray &bytes)
{
    QByteArray out = bytes;
    for (char &c : out)
        c = static_cast<char>(upper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace cp1252
