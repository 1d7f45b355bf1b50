/*
 * Turns what a load stored into the texts, figures and digests of the journal, and reads them
 * back. A row starts in beginRow and gets its figures either at once, from an IdRanges through
 * setStored, or record by record through addStored. LoadMembers rebuilds a load's identifiers from
 * CARGASREG rows, whose digests setDigestAt writes and digestAt reads, and belongs compares them
 * with a record as it is now. The list of running loads is separate, process-wide state behind a
 * mutex.
 */
#include "core/LoadEntries.h"

#include "core/Dictionary.h"
#include "platform/drivers/RecordImage.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

namespace core {

namespace {

// Six bits a character, in an order that sorts as the values do.
constexpr char kDigits[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
constexpr int kDigestBits = 6 * CARGASREG::kDigestChars;
static_assert(sizeof kDigits == 65 && kDigestBits == 48);

// Only the 64 digits are searched, not the terminating null. A character outside them counts as 0,
// the same as '-'.
int digitValue(char c)
{
    const char *p = static_cast<const char *>(std::memchr(kDigits, c, 64));
    return p ? int(p - kDigits) : 0;
}
constexpr const char *kDateFormat = "yyyy-MM-dd HH:mm:ss";
const QString kCut = QStringLiteral("…");

QString rangeText(std::int32_t first, std::int32_t last)
{
    return first == last ? QString::number(first) : QStringLiteral("%1-%2").arg(first).arg(last);
}

} // namespace

QString loadEndText(LoadEnd end)
{
    switch (end) {
    case LoadEnd::Unfinished:
        return QStringLiteral("Sin terminar");
    case LoadEnd::Completed:
        return QStringLiteral("Completada");
    case LoadEnd::Stopped:
        return QStringLiteral("Detenida");
    case LoadEnd::Closed:
        return QStringLiteral("Cerrada");
    case LoadEnd::Failed:
        return QStringLiteral("Fallida");
    }
    return QStringLiteral("Sin terminar");
}

QString loadModeText(char mode)
{
    switch (mode) {
    case 'M':
        return QStringLiteral("Manual");
    case 'A':
        return QStringLiteral("Automático");
    case kFastLoadMode:
        return QStringLiteral("Carga rápida");
    default:
        return QString(QLatin1Char(mode));
    }
}

std::uint64_t recordDigest(const PEO::RECORD &record)
{
    PEO::RECORD image = record;
    // Works on a copy, so the caller's record keeps its bytes. Digests already stored compare
    // equal only while this step, the record layout and the constants below stay the same.
    drv::canonicalize(Dct::people(), reinterpret_cast<char *>(&image));
    std::uint64_t h = 14695981039346656037ull;
    const auto *p = reinterpret_cast<const unsigned char *>(&image);
    for (std::size_t i = 0; i < sizeof image; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    // The top 16 bits are folded onto the low 16 before the mask drops them, so they still count
    // in the 48 bits kept.
    return (h ^ (h >> kDigestBits)) & ((std::uint64_t(1) << kDigestBits) - 1);
}

void IdRanges::add(std::int32_t id)
{
    // Identifiers 5, 6, 7, 9 give the ranges 5-7 and 9. The test against the maximum comes first
    // because adding 1 to it would overflow.
    if (!m_ranges.empty() && m_ranges.back().second != std::numeric_limits<std::int32_t>::max()
        && m_ranges.back().second + 1 == id)
        m_ranges.back().second = id;
    else
        m_ranges.emplace_back(id, id);
    ++m_count;
}

QString IdRanges::text(int maxChars) const
{
    QString out;
    for (const auto &[first, last] : m_ranges) {
        const QString next = (out.isEmpty() ? QString() : QStringLiteral(", ")) + rangeText(first, last);
        // Room for the mark is held back at each step. With maxChars 10, "1-40, 43" takes 8 of the
        // 9 usable characters, and ", 50-51" no longer fits, so the result is "1-40, 43…".
        if (out.size() + next.size() > maxChars - kCut.size())
            return out + kCut;
        out += next;
    }
    return out;
}

void LoadMembers::add(std::int32_t id, std::uint64_t digest)
{
    if (!m_runs.empty() && id <= m_runs.back().last()) {
        if (const std::uint64_t *known = digestOf(id)) {
            *const_cast<std::uint64_t *>(known) = digest;
            // Returns before the count goes up, as this identifier was counted when it first came.
            return;
        }
    }
    if (!m_runs.empty() && m_runs.back().last() != std::numeric_limits<std::int32_t>::max()
        && m_runs.back().last() + 1 == id) {
        m_runs.back().digests.push_back(digest);
    } else {
        // A run that starts below the end of the one before breaks the order the binary search
        // needs; from here on digestOf goes through the runs one by one.
        if (!m_runs.empty() && id <= m_runs.back().last())
            m_sorted = false;
        m_runs.push_back({id, {digest}});
    }
    ++m_count;
}

// CUANTOS must not be above kPerRow, because digestAt does not check its index. A count of 0 adds
// nothing.
void LoadMembers::addRow(const CARGASREG::RECORD &row)
{
    for (int n = 0; n < row.CUANTOS; ++n)
        add(row.PRIMERO + n, digestAt(row, n));
}

// The pointer leads into a run's vector, so it must not be kept across a later add.
const std::uint64_t *LoadMembers::digestOf(std::int32_t id) const
{
    // With runs 1-40 and 50-51, identifier 45 finds the run at 50, steps back to 1-40 and, being
    // past 40, gives null.
    if (m_sorted) {
        // The last run that starts at or before the identifier.
        auto it = std::upper_bound(m_runs.begin(), m_runs.end(), id,
                                   [](std::int32_t v, const Run &r) { return v < r.first; });
        if (it == m_runs.begin())
            return nullptr;
        --it;
        return id <= it->last() ? &it->digests[std::size_t(id - it->first)] : nullptr;
    }
    for (const Run &r : m_runs) {
        if (id >= r.first && id <= r.last())
            return &r.digests[std::size_t(id - r.first)];
    }
    return nullptr;
}

// The identifier alone is not enough: it may have been given again to another record, or the
// record edited since. Either one changes the digest.
bool LoadMembers::belongs(const PEO::RECORD &record) const
{
    const std::uint64_t *digest = digestOf(record.ID);
    return digest && *digest == recordDigest(record);
}

std::uint64_t digestAt(const CARGASREG::RECORD &row, int n)
{
    std::uint64_t value = 0;
    const char *p = row.HUELLAS.data + n * CARGASREG::kDigestChars;
    for (int i = 0; i < CARGASREG::kDigestChars; ++i)
        value = (value << 6) | std::uint64_t(digitValue(p[i]));
    return value;
}

// Fills from the last character back, six bits at a time, so the highest bits come first, as
// digestAt expects. Digest 1 becomes seven '-' and a '0'; bits above the 48th are dropped.
void setDigestAt(CARGASREG::RECORD &row, int n, std::uint64_t digest)
{
    char *p = row.HUELLAS.data + n * CARGASREG::kDigestChars;
    for (int i = CARGASREG::kDigestChars - 1; i >= 0; --i) {
        p[i] = kDigits[digest & 0x3F];
        digest >>= 6;
    }
}

QString mapText(const std::vector<std::int16_t> &fields)
{
    const drv::TableDef &people = Dct::people();
    QStringList parts;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int field = fields[i];
        // Field numbers count from 1 and the list from 0, so field 2 is entry 1, PEO:FIRSTNAME. A
        // number outside the table is shown as "campo 9" instead of being looked up.
        const QString name = field >= 1 && field <= int(people.fields.size())
            ? QString::fromLatin1(people.fields[std::size_t(field - 1)].label)
            : QStringLiteral("campo %1").arg(field);
        parts << QStringLiteral("%1=%2").arg(i + 1).arg(name);
    }
    return parts.join(QStringLiteral(", "));
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(QLatin1String(kDateFormat));
}

void beginRow(CARGAS::RECORD &row, const QString &path, char separator, char mode,
              const std::vector<std::int16_t> &fields)
{
    const QFileInfo file(path);
    // Wipes the whole row, its ID included, so whatever the caller sets itself has to come after
    // this call.
    row = CARGAS::RECORD{};
    row.FECHA = nowText();
    row.ARCHIVO = path.isEmpty() ? QString() : file.absoluteFilePath();
    if (file.exists()) {
        row.TAMANO = QString::number(file.size());
        row.MODIFICADO = file.lastModified().toString(QLatin1String(kDateFormat));
    }
    row.SEPARADOR = std::string_view(&separator, 1);
    row.MODO = std::string_view(&mode, 1);
    row.MAPA = mapText(fields);
    row.FIN = std::uint8_t(LoadEnd::Unfinished);
}

void setStored(CARGAS::RECORD &row, const IdRanges &stored)
{
    row.REGISTROS = std::int32_t(stored.count());
    row.PRIMERO = stored.first();
    row.ULTIMO = stored.last();
    row.RANGOS = stored.text(CARGAS::RECORD{}.RANGOS.size());
}

// Extends the row from its own text and figures, without the full list of identifiers. Once the
// text ends with the cut mark it stays as it is, and only the figures go on.
void addStored(CARGAS::RECORD &row, std::int32_t id)
{
    QString ranges = row.RANGOS.text();
    const int room = CARGAS::RECORD{}.RANGOS.size();
    if (!ranges.endsWith(kCut)) {
        // The count is tested because a row with nothing stored has ULTIMO 0 from setStored, which
        // identifier 1 would seem to follow.
        if (row.REGISTROS > 0 && row.ULTIMO != std::numeric_limits<std::int32_t>::max() && id == row.ULTIMO + 1) {
            // The run that ends the text goes on to this identifier.
            const QString last = QString::number(row.ULTIMO);
            const qsizetype start = ranges.size() - last.size();
            // "1-40" with 41 has '-' before its last number, so that number is replaced: "1-41".
            // "1-40, 43" with 44 has a blank there, so 43 opens a range: "1-40, 43-44".
            const bool single = start == 0 || ranges.at(start - 1) != QLatin1Char('-');
            ranges = ranges.left(start) + (single ? last + QLatin1Char('-') : QString()) + QString::number(id);
        } else {
            ranges += (ranges.isEmpty() ? QString() : QStringLiteral(", ")) + QString::number(id);
        }
        if (ranges.size() > room)
            ranges = row.RANGOS.text() + kCut;
        // Reached when the old text already filled the field: it gives up its last character to
        // the mark.
        if (ranges.size() > room)
            ranges = row.RANGOS.text().left(room - kCut.size()) + kCut;
        row.RANGOS = ranges;
    }
    if (row.REGISTROS == 0)
        row.PRIMERO = id;
    row.ULTIMO = id;
    ++row.REGISTROS;
}

namespace {
// Loads run on the threads of their windows; the list of them is shared.
struct Running {
    std::mutex lock;
    std::vector<std::int32_t> loads;
};
Running &running()
{
    static Running r;
    return r;
}
} // namespace

void setRunning(std::int32_t load, bool on)
{
    Running &r = running();
    const std::lock_guard guard(r.lock);
    // Removing before adding keeps a load in the list at most once, so one call with false always
    // clears it.
    r.loads.erase(std::remove(r.loads.begin(), r.loads.end(), load), r.loads.end());
    if (on)
        r.loads.push_back(load);
}

// The answer holds for the moment of the call only, as the lock is released on return.
bool isRunning(std::int32_t load)
{
    Running &r = running();
    const std::lock_guard guard(r.lock);
    return std::find(r.loads.begin(), r.loads.end(), load) != r.loads.end();
}

} // namespace core
