#include "platform/framework/files/Picture.h"

namespace fw {

Picture::Picture(const QString &picture)
{
    QString p = picture.trimmed();
    if (p.startsWith(QLatin1Char('@')))
        p.remove(0, 1);
    if (p.isEmpty())
        return;
    const QChar kind = p.at(0).toUpper();
    qsizetype i = 1;
    if (kind == QLatin1Char('S')) {
        m_kind = Kind::String;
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
    while (end < p.size() && p.at(end).isDigit())
        ++end;
    m_width = p.mid(i, end - i).toInt();
}

QString Picture::format(const QString &value) const
{
    if (m_kind == Kind::String && m_width > 0)
        return value.left(m_width);
    return value;
}

QString Picture::deformat(const QString &typed) const
{
    if (m_kind != Kind::Number)
        return format(typed);
    QString digits;
    for (QChar c : typed.trimmed()) {
        if (c.isDigit() || (c == QLatin1Char('-') && m_sign && digits.isEmpty()))
            digits.append(c);
        else if (c != QLatin1Char(',') && c != QLatin1Char(' '))
            break;
    }
    return digits;
}

} // namespace fw
