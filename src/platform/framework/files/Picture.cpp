/*
 * Parses a picture once, in the constructor, into a kind, a width, a sign flag and a pattern,
 * which format() and deformat() then consult without looking at the picture again. A picture that
 * fits no known form leaves the kind at None, and values then pass through unchanged. Only numbers
 * are treated differently on the way in; for other kinds deformat() applies the same shaping as
 * format().
 */
#include "platform/framework/files/Picture.h"

#include <algorithm>

namespace fw {

namespace {

// A digit of any script as the ASCII digit of its value: the stored
// number is read with ASCII digits only.
QChar asciiDigit(QChar digit)
{
    return QChar(u'0' + digit.digitValue());
}

} // namespace

Picture::Picture(const QString &picture)
{
    QString p = picture.trimmed();
    if (p.startsWith(QLatin1Char('@')))
        p.remove(0, 1);
    if (p.isEmpty())
        return;
    const QChar kind = p.at(0).toUpper();
    // Index of the first character after the kind letter. For "@n-7" p is "n-7" here: the "-" sets
    // the sign and moves i to 2, and the digits from there give a width of 7.
    qsizetype i = 1;
    if (kind == QLatin1Char('S')) {
        m_kind = Kind::String;
    } else if (kind == QLatin1Char('P')) {
        // The size test keeps a lone "p" from counting as both the opening and the closing letter.
        // "pPage <<<#p" leaves "Page <<<#".
        if (p.size() >= 2 && p.back().toUpper() == QLatin1Char('P')) {
            m_kind = Kind::Pattern;
            m_pattern = p.mid(1, p.size() - 2);
        }
        return;
    } else if (kind == QLatin1Char('N')) {
        m_kind = Kind::Number;
        if (i < p.size() && p.at(i) == QLatin1Char('-')) {
            m_sign = true;
            ++i;
        }
    } else {
        return;
    }
    qsizetype end = i;
    while (end < p.size() && p.at(end) >= QLatin1Char('0') && p.at(end) <= QLatin1Char('9'))
        ++end;
    // Without digits toInt() gives 0, which means no limit.
    m_width = p.mid(i, end - i).toInt();
}

QString Picture::format(const QString &value) const
{
    if (m_kind == Kind::Pattern)
        return formatPattern(value);
    if (m_kind == Kind::String && m_width > 0)
        return value.left(m_width);
    return value;
}

QString Picture::deformat(const QString &typed) const
{
    if (m_kind != Kind::Number)
        return format(typed);
    QString digits;
    // Grouping commas and blanks are skipped, and the first other character ends the number:
    // "1,234.50" is stored as "1234". A minus counts only before the first digit.
    for (QChar c : typed.trimmed()) {
        if (c.isDigit())
            digits.append(asciiDigit(c));
        else if (c == QLatin1Char('-') && m_sign && digits.isEmpty())
            digits.append(c);
        else if (c != QLatin1Char(',') && c != QLatin1Char(' '))
            break;
    }
    return digits;
}

// The digits fill the digit positions from the right; a number too long for them shows "#" in each.
QString Picture::formatPattern(const QString &value) const
{
    QString digits;
    for (QChar c : value.trimmed()) {
        if (c.isDigit())
            digits.append(asciiDigit(c));
    }
    // Leading zeros must not count towards the overflow test, but one digit stays so that zero
    // still shows as "0".
    while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        digits.remove(0, 1);
    const auto isPosition = [](QChar c) { return c == QLatin1Char('#') || c == QLatin1Char('<'); };
    const auto positions = std::count_if(m_pattern.begin(), m_pattern.end(), isPosition);
    const bool overflow = digits.size() > positions;
    QString out = m_pattern;
    qsizetype next = digits.size() - 1;
    // With the pattern "Page <<<#", 12 gives "Page   12", while 12345 has five digits for four
    // positions and gives "Page ####".
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (!isPosition(out[i]))
            continue;
        if (overflow)
            out[i] = QLatin1Char('#');
        else if (next >= 0)
            out[i] = digits[next--];
        else
            out[i] = out[i] == QLatin1Char('#') ? QLatin1Char('0') : QLatin1Char(' ');
    }
    return out;
}

} // namespace fw
