#pragma once

#include <QString>

#include <vector>

namespace fw {

// One column of a list, as its format string gives it; widths and indents
// are in dialog units.
struct ListColumn {
    enum class Align { Left, Right, Center, Decimal };
    int width = 0;
    Align align = Align::Left;
    int indent = 0;
    QString heading;
    Align headingAlign = Align::Left;
    int headingIndent = 0;
    QString picture; // "@S10", "@n-7"; empty: the value as it is
    bool rightBorder = false;
    bool resizable = false;
    bool underline = false;
    bool colours = false; // the queue gives the cell's colours
};

// The column format of a list control:
// "44L(2)|M~Id~L(2)@S10@80L(2)|M~First Name~L(2)@S30@...": per column a width,
// the alignment of its data with an indent, modifiers ("|" right border,
// "M" resizable, "_" underline, "*" colours), "~heading~" with the heading's
// own alignment (that of the data when it has none), then "@picture@".
class ListFormat {
public:
    ListFormat() = default;
    explicit ListFormat(const QString &format);

    const std::vector<ListColumn> &columns() const { return m_columns; }
    int count() const { return int(m_columns.size()); }
    const ListColumn &column(int index) const { return m_columns[std::size_t(index)]; }
    bool isValid() const { return m_valid; }

private:
    std::vector<ListColumn> m_columns;
    bool m_valid = true;
};

} // namespace fw
