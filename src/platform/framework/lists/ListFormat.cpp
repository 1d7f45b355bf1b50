/*
 * Turns a list control's format string into columns. The constructor moves a Reader along the
 * string, taking for each column a width, the data's alignment and then modifiers until a digit
 * begins the next column. A malformed part ends the parse and clears m_valid; columns finished
 * before it stay, so isValid() must be asked to know whether the list is complete.
 */
#include "platform/framework/lists/ListFormat.h"

namespace fw {

namespace {

// A cursor over the format. It keeps a reference, so the string must outlive it; past the end,
// peek() and take() give a null character.
class Reader {
public:
    explicit Reader(const QString &text) : m_text(text) { }
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_text.at(m_pos); }
    QChar take() { return atEnd() ? QChar() : m_text.at(m_pos++); }
    bool takeIf(QChar c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    bool number(int &value)
    {
        const qsizetype start = m_pos;
        while (!atEnd() && peek().isDigit())
            ++m_pos;
        // Without a digit, value keeps what it had. A number too large for int is accepted as 0,
        // which is what toInt() returns for it.
        if (m_pos == start)
            return false;
        value = m_text.mid(start, m_pos - start).toInt();
        return true;
    }
    // Up to the closing character, which is consumed; false when it is missing.
    bool until(QChar close, QString &out)
    {
        const qsizetype end = m_text.indexOf(close, m_pos);
        // On failure neither the position nor out has changed.
        if (end < 0)
            return false;
        out = m_text.mid(m_pos, end - m_pos);
        m_pos = end + 1;
        return true;
    }

private:
    const QString &m_text;
    qsizetype m_pos = 0;
};

bool alignment(QChar c, ListColumn::Align &align)
{
    // Small letters count too; for other characters align is left alone.
    switch (c.toUpper().unicode()) {
    case 'L':
        align = ListColumn::Align::Left;
        return true;
    case 'R':
        align = ListColumn::Align::Right;
        return true;
    case 'C':
        align = ListColumn::Align::Center;
        return true;
    case 'D':
        align = ListColumn::Align::Decimal;
        return true;
    default:
        return false;
    }
}

// An alignment letter with an optional "(indent)".
bool alignmentWithIndent(Reader &r, ListColumn::Align &align, int &indent)
{
    // The character is only peeked at: after a heading it may be a modifier such as "|" or "@",
    // which the caller must still find.
    if (!alignment(r.peek(), align))
        return false;
    r.take();
    indent = 0;
    if (r.takeIf(QLatin1Char('('))) {
        // An empty "()" is accepted and leaves the indent at 0.
        r.number(indent);
        if (!r.takeIf(QLatin1Char(')')))
            return false;
    }
    return true;
}

} // namespace

ListFormat::ListFormat(const QString &format)
{
    Reader r(format);
    while (!r.atEnd()) {
        ListColumn c;
        if (!r.number(c.width) || !alignmentWithIndent(r, c.align, c.indent)) {
            m_valid = false;
            return;
        }
        c.headingAlign = c.align;
        c.headingIndent = c.indent;
        bool headingAlignGiven = false;
        // Modifiers, the heading and the picture, up to the next column's width.
        while (!r.atEnd() && !r.peek().isDigit()) {
            // In "44L(2)|M~Id~L(2)@S10@80L" the 8 ends the first column. The digits of "S10" do
            // not, because until() takes a heading or picture whole.
            const QChar ch = r.take();
            switch (ch.toUpper().unicode()) {
            case '|':
                c.rightBorder = true;
                break;
            case 'M':
                c.resizable = true;
                break;
            case '_':
                c.underline = true;
                break;
            case '*':
                c.colours = true;
                break;
            case '~':
                if (!r.until(QLatin1Char('~'), c.heading)) {
                    m_valid = false;
                    return;
                }
                headingAlignGiven = alignmentWithIndent(r, c.headingAlign, c.headingIndent);
                break;
            case '@': {
                QString pic;
                if (!r.until(QLatin1Char('@'), pic)) {
                    m_valid = false;
                    return;
                }
                // The opening "@" was taken as the modifier and belongs to the picture, so it is
                // put back: "@S10".
                c.picture = QLatin1Char('@') + pic;
                break;
            }
            default:
                break; // modifiers this program does not use
            }
        }
        // A failed alignmentWithIndent() may already have changed the heading's values, as with a
        // missing ")", so both are set again from the data's.
        if (!headingAlignGiven) {
            c.headingAlign = c.align;
            c.headingIndent = c.indent;
        }
        m_columns.push_back(c);
    }
}

} // namespace fw
