// Display pictures applied to any value. Input: the picture (Windows-1252),
// a line break, then the value (UTF-8, as a user may type it): "@n-7\n-12".
//
// Holds: "@s<width>" cuts a value to its width and no further; "@n" shows a
// value as it is and takes from what was typed the sign (where allowed) and
// the digits (of any script, as ASCII digits) up to the first character that is none of
// them, a blank or a comma; a pattern "p...p" keeps its length and every
// character that is no digit position, and fills the positions with the
// value's digits (as ASCII digits) from the right ('#' left over as 0, '<' as a blank) or with
// '#' when they do not fit.

#include "FuzzSupport.h"

#include "platform/framework/files/Picture.h"
#include "platform/runtime/Cp1252.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <string>

namespace {

struct Expected {
    fw::Picture::Kind kind = fw::Picture::Kind::None;
    long long width = 0;
    bool sign = false;
    QString pattern;
};

// The picture's kind and width, from its rule.
Expected parse(QString p)
{
    Expected e;
    p = p.trimmed();
    if (p.startsWith(QLatin1Char('@')))
        p.remove(0, 1);
    if (p.isEmpty())
        return e;
    const QChar kind = p[0].toUpper();
    qsizetype i = 1;
    if (kind == QLatin1Char('P')) {
        if (p.size() >= 2 && p.back().toUpper() == QLatin1Char('P')) {
            e.kind = fw::Picture::Kind::Pattern;
            e.pattern = p.mid(1, p.size() - 2);
        }
        return e;
    }
    if (kind == QLatin1Char('S')) {
        e.kind = fw::Picture::Kind::String;
    } else if (kind == QLatin1Char('N')) {
        e.kind = fw::Picture::Kind::Number;
        if (i < p.size() && p[i] == QLatin1Char('-')) {
            e.sign = true;
            ++i;
        }
    } else {
        return e;
    }
    for (; i < p.size() && p[i] >= QLatin1Char('0') && p[i] <= QLatin1Char('9'); ++i) {
        e.width = e.width * 10 + (p[i].unicode() - '0');
        if (e.width > std::numeric_limits<int>::max())
            e.width = std::numeric_limits<int>::max() + 1LL; // too wide to be a width: no limit
    }
    if (e.width > std::numeric_limits<int>::max())
        e.width = 0;
    return e;
}

bool isPosition(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('<');
}

QString patternOf(const QString &pattern, const QString &value)
{
    QString digits;
    for (const QChar c : value.trimmed()) {
        if (c.isDigit())
            digits += QChar(u'0' + c.digitValue());
    }
    while (digits.size() > 1 && digits[0] == QLatin1Char('0'))
        digits.remove(0, 1);
    qsizetype positions = 0;
    for (const QChar c : pattern)
        positions += isPosition(c);
    QString out = pattern;
    qsizetype next = digits.size() - 1;
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (!isPosition(out[i]))
            continue;
        if (digits.size() > positions)
            out[i] = QLatin1Char('#');
        else if (next >= 0)
            out[i] = digits[next--];
        else
            out[i] = out[i] == QLatin1Char('#') ? QLatin1Char('0') : QLatin1Char(' ');
    }
    return out;
}

QString typedNumber(const QString &typed, bool sign)
{
    QString out;
    for (const QChar c : typed.trimmed()) {
        if (c.isDigit())
            out += QChar(u'0' + c.digitValue());
        else if (c == QLatin1Char('-') && sign && out.isEmpty())
            out += c;
        else if (c != QLatin1Char(',') && c != QLatin1Char(' '))
            break;
    }
    return out;
}

std::string shownText(const QString &s)
{
    return fuzz::shown(s.toStdString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t header = input.find('\n');
    if (header == std::string_view::npos)
        return 0;
    const QString text = cp1252::toQString(input.data(), qsizetype(header));
    const QString value = QString::fromUtf8(input.data() + header + 1, qsizetype(size - header - 1));

    const fw::Picture picture(text);
    const Expected e = parse(text);
    fuzz::require(picture.kind() == e.kind, "the picture's kind is its letter's", [&] { return shownText(text); });
    const QString shown = picture.format(value);
    const QString typed = picture.deformat(value);
    switch (e.kind) {
    case fw::Picture::Kind::None:
        fuzz::require(shown == value && typed == value, "no picture leaves the value as it is");
        break;
    case fw::Picture::Kind::String: {
        fuzz::require(picture.width() == e.width, "the width is the picture's digits",
                      [&] { return shownText(text) + " gave " + std::to_string(picture.width()); });
        const QString cut = e.width > 0 ? value.left(qsizetype(e.width)) : value;
        fuzz::require(shown == cut && typed == cut, "a text picture cuts the value to its width");
        break;
    }
    case fw::Picture::Kind::Number:
        fuzz::require(picture.width() == e.width && picture.allowsSign() == e.sign,
                      "the width and sign are the picture's", [&] { return shownText(text); });
        fuzz::require(shown == value, "a number shows as it is");
        fuzz::require(typed == typedNumber(value, e.sign), "what was typed gives its sign and digits",
                      [&] { return shownText(value) + " gave " + shownText(typed); });
        break;
    case fw::Picture::Kind::Pattern:
        fuzz::require(shown == patternOf(e.pattern, value), "a pattern is filled from the right",
                      [&] { return shownText(text) + " with " + shownText(value) + " gave " + shownText(shown); });
        fuzz::require(typed == shown, "a pattern takes what was typed as it shows it");
        break;
    }
    return 0;
}
