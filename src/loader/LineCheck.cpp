/*
 * Classifies the lines of a text file by the bits of LineKind, turns those bits into text for the
 * user and tallies them. LineClassifier walks a record with the same splitter the load uses, so
 * its verdict matches what the load will assign. It sees one record at a time: LongLine is added
 * by scanRecords, and the two bits about repeated names come from the name comparison.
 */
#include "loader/LineCheck.h"

#include "core/Dictionary.h"
#include "platform/drivers/DriverTypes.h"

#include <QStringList>

#include <cstdint>
#include <cstring>

namespace loader {

namespace {

bool hasControlBytes(std::string_view line)
{
    // For a tab, 0x09 - 0x20 leaves 0xE9 and ~0x09 is 0xF6, so the high bit survives; for 0xE1 the
    // complement clears it, so accented letters pass. A borrow can mark a neighbour wrongly, but
    // only above a byte that really is below 0x20.
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::size_t i = 0;
    // Eight bytes at a time: a byte below 0x20, or a DEL, sets a high bit.
    for (; i + 8 <= line.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, line.data() + i, 8);
        const std::uint64_t del = word ^ (ones * 0x7F);
        if ((((word - ones * 0x20) & ~word) | ((del - ones) & ~del)) & highs)
            break;
    }
    // Starts at the block that stopped the loop, or at the last bytes that fill no block: a
    // 20-byte line without control bytes leaves 4 for here.
    for (const char c : line.substr(i)) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            return true;
    }
    return false;
}

} // namespace

QString kindText(int index)
{
    // Index 3 gives 1u << 3 = 8, PieceTooLong. An index from 9 to 31 matches no case and gives an
    // empty text.
    switch (1u << index) {
    case FewerPieces:
        return QStringLiteral("Menos valores que filas del mapa: los campos sin valor conservan los de la línea "
                              "anterior");
    case MorePieces:
        return QStringLiteral("Más valores que filas del mapa: los valores de más se ignoran");
    case EmptyLine:
        return QStringLiteral("Línea vacía: repite el registro anterior");
    case PieceTooLong:
        return QStringLiteral("Valor más largo que su campo: se corta");
    case LongLine:
        return QStringLiteral("Línea de más de 255 caracteres: se parte en varios registros");
    case IdNotNumber:
        return QStringLiteral("El valor del Id. no es un número");
    case ControlBytes:
        return QStringLiteral("Caracteres de control o datos binarios");
    case InTable:
        return QStringLiteral("Persona que ya está en la tabla: el mismo nombre y apellido");
    case RepeatedInFile:
        return QStringLiteral("Persona repetida en el archivo: el mismo nombre y apellido que una línea anterior");
    }
    return {};
}

// Texts follow bit order: 17 is 1 + 16, so FewerPieces comes before LongLine. Zero gives an empty
// text.
QString kindsText(unsigned kinds)
{
    QStringList parts;
    for (int i = 0; i < kLineKindCount; ++i) {
        if (kinds & (1u << i))
            parts << kindText(i);
    }
    return parts.join(QStringLiteral("; "));
}

// The field numbers are copied, so the caller's span may end before the classifier does.
LineClassifier::LineClassifier(char separator, std::span<const std::int16_t> fields)
    : m_separator(separator), m_fields(fields.begin(), fields.end())
{
    const drv::TableDef &people = Dct::people();
    // Widths are indexed by field number, from 1, while the table's fields count from 0; slot 0
    // stays unused.
    for (std::size_t n = 1; n < m_width.size() && n <= people.fields.size(); ++n) {
        const drv::FieldDef &field = people.fields[n - 1];
        m_width[n] = drv::isText(field.type) ? std::size_t(field.size) : 0;
    }
}

unsigned LineClassifier::classify(std::string_view line) const
{
    unsigned kinds = hasControlBytes(line) ? unsigned(ControlBytes) : 0u;
    if (line.empty())
        return kinds | EmptyLine;
    if (m_fields.empty())
        return kinds; // no row takes a piece: nothing is assigned, whatever the line holds
    LineSplitter pieces(line, m_separator);
    std::size_t taken = 0;
    // A row whose number names no people field still uses up its piece, as in the load, so later
    // rows keep their places.
    for (const std::int16_t field : m_fields) {
        if (pieces.done())
            break;
        const std::string_view piece = pieces.next();
        ++taken;
        if (field == 1) {
            if (!isNumber(piece))
                kinds |= IdNotNumber;
        } else if (field > 1 && std::size_t(field) < m_width.size() && piece.size() > m_width[std::size_t(field)]) {
            kinds |= PieceTooLong;
        }
    }
    // With three rows and a comma, "1,Ana" takes two pieces and gives FewerPieces. "1,Ana,Paz,"
    // gives MorePieces, since the closing comma leaves an empty fourth piece.
    if (taken < m_fields.size())
        kinds |= FewerPieces;
    else if (!pieces.done())
        kinds |= MorePieces;
    return kinds;
}

// Stricter than the assignment: "12abc" is refused here though the load stores 12. Range is not
// checked, so a number too large for the field still passes.
bool isNumber(std::string_view piece)
{
    std::size_t begin = 0;
    std::size_t end = piece.size();
    while (begin < end && piece[begin] == ' ')
        ++begin;
    while (end > begin && piece[end - 1] == ' ')
        --end;
    if (begin < end && (piece[begin] == '+' || piece[begin] == '-'))
        ++begin;
    // Nothing left means the piece was empty, all blanks or a lone sign.
    if (begin == end)
        return false;
    for (std::size_t i = begin; i < end; ++i) {
        if (piece[i] < '0' || piece[i] > '9')
            return false;
    }
    return true;
}

void KindTally::note(unsigned kinds, long long line)
{
    if (kinds == 0)
        return;
    // Counted once per line, while a line of several kinds raises several counts, so the counts
    // may add up to more than flaggedLines.
    ++flaggedLines;
    for (int i = 0; i < kLineKindCount; ++i) {
        if (!(kinds & (1u << i)))
            continue;
        ++count[std::size_t(i)];
        std::vector<long long> &lines = first[std::size_t(i)];
        if (lines.size() < kFirstLines)
            lines.push_back(line);
    }
}

} // namespace loader
