/*
 * Writes people as separated text lines to a file, and lists in a second file the lines that would
 * not load back the same. For each person, writeExport has an ExportFormat build the line and
 * judge it, then gathers lines in a buffer that goes to disk in chunks of about 1 MiB. The target
 * file changes only at the final commit. flaggedBySeparator counts the same defects beforehand for
 * each candidate separator without building lines, so its tests and those of ExportFormat::flags
 * must change together.
 */
#include "people/PeopleExport.h"

#include "core/FlaggedLinesFile.h"
#include "platform/runtime/Cp1252.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string_view>

namespace people {

namespace {

// The people fields by number.
enum Field : std::int16_t { Id = 1, FirstName = 2, LastName = 3, Gender = 4 };
// The longest line the loader takes as one record.
constexpr std::size_t kRecordLength = 255;
// What is written at a time, and how often the progress is told.
constexpr std::size_t kFlushBytes = 1 << 20;
constexpr long long kProgressEvery = 4096;
const char *const kLineEnd = "\r\n";

// The view copies nothing: it points into the record's field and must not outlive the record.
template <int N>
std::string_view trimmed(const rt::String<N> &field)
{
    return {field.data, field.length()};
}

// The text a field's value is written as; an identifier goes through `digits`.
std::string_view valueOf(const PEO::RECORD &person, std::int16_t field, char (&digits)[16])
{
    switch (field) {
    case Id: {
        // A 32-bit identifier needs at most 11 characters (-2147483648), so the 16 suffice; no
        // terminator is written, hence the length taken from r.ptr.
        const auto r = std::to_chars(digits, digits + sizeof digits, person.ID);
        return {digits, std::size_t(r.ptr - digits)};
    }
    case FirstName:
        return trimmed(person.FIRSTNAME);
    case LastName:
        return trimmed(person.LASTNAME);
    case Gender:
        return trimmed(person.GENDER);
    // An unknown field number gives an empty value; its separator is still written, so later
    // columns keep their places.
    default:
        return {};
    }
}

} // namespace

QString exportFlagsText(unsigned flags, char separator)
{
    QStringList parts;
    if (flags & HoldsSeparator)
        parts << QStringLiteral("un valor lleva el separador \"%1\"").arg(QLatin1Char(separator));
    if (flags & HoldsLineEnd)
        parts << QStringLiteral("un valor lleva un fin de línea");
    if (flags & EmptyLine)
        parts << QStringLiteral("la línea queda vacía");
    if (flags & LongLine)
        parts << QStringLiteral("la línea pasa de 255 caracteres");
    return parts.join(QStringLiteral("; "));
}

ExportFormat::ExportFormat(char separator, std::span<const std::int16_t> fields)
    : m_separator(separator), m_fields(fields.begin(), fields.end())
{
}

// Appends without clearing `out` and adds no line end. Values are neither quoted nor escaped:
// fields 1, 3, 2 with ';' give "7;Ruiz;Ana".
void ExportFormat::appendLine(std::string &out, const PEO::RECORD &person) const
{
    char digits[16];
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            out += m_separator;
        out += valueOf(person, m_fields[i], digits);
    }
}

unsigned ExportFormat::flags(const PEO::RECORD &person) const
{
    unsigned flags = 0;
    // Starts with the separators between fields: values of 2, 5, 6 and 1 characters make 14 + 3 =
    // 17. The test for no fields keeps the unsigned subtraction from wrapping.
    std::size_t length = m_fields.empty() ? 0 : m_fields.size() - 1;
    char digits[16];
    for (const std::int16_t field : m_fields) {
        const std::string_view value = valueOf(person, field, digits);
        length += value.size();
        if (value.find(m_separator) != std::string_view::npos)
            flags |= HoldsSeparator;
        if (value.find_first_of("\r\n") != std::string_view::npos)
            flags |= HoldsLineEnd;
    }
    // Only no fields or a single empty one gives length 0; two empty fields still leave a
    // separator. Exactly 255 passes.
    if (length == 0)
        flags |= EmptyLine;
    else if (length > kRecordLength)
        flags |= LongLine;
    return flags;
}

std::array<long long, kSeparators.size()> flaggedBySeparator(std::span<const PEO::RECORD> people,
                                                             std::span<const std::int16_t> fields)
{
    // One look at each value for every separator at once: a million people are asked about before each export.
    constexpr unsigned kLineEndBit = 1u << kSeparators.size();
    // Maps each byte to a bit: separator s to bit s, both line end characters to the bit after the
    // last separator, the rest to 0. OR-ing a person's bytes then tells which separators occur.
    std::array<unsigned, 256> bitOf{};
    for (std::size_t s = 0; s < kSeparators.size(); ++s)
        bitOf[static_cast<unsigned char>(kSeparators[s])] = 1u << s;
    bitOf['\r'] = bitOf['\n'] = kLineEndBit;
    std::array<long long, kSeparators.size()> flagged{};
    char digits[16];
    for (const PEO::RECORD &person : people) {
        unsigned found = 0;
        std::size_t length = fields.empty() ? 0 : fields.size() - 1;
        for (const std::int16_t field : fields) {
            const std::string_view value = valueOf(person, field, digits);
            length += value.size();
            for (const char c : value)
                found |= bitOf[static_cast<unsigned char>(c)];
        }
        // These defects count against each separator alike: every one is a single character, so
        // the length does not depend on the choice.
        const bool always = (found & kLineEndBit) || length == 0 || length > kRecordLength;
        for (std::size_t s = 0; s < kSeparators.size(); ++s) {
            if (always || (found & (1u << s)))
                ++flagged[s];
        }
    }
    return flagged;
}

QString flaggedPeoplePath(const QString &exportFile)
{
    const QFileInfo info(exportFile);
    // Only the last extension is dropped: "gente.2.txt" gives "gente.2.observadas.txt" in the same
    // folder.
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".observadas.txt"));
}

ExportOutcome writeExport(std::span<const PEO::RECORD> people, const ExportRequest &request,
                          std::atomic<long long> &done, std::stop_token stop)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    ExportOutcome out;
    // Returns a copy of `out`, so its other fields must be set before this is called.
    auto finish = [&](ExportEnd end) {
        out.end = end;
        out.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        return out;
    };
    // QSaveFile writes to a temporary file, so a stopped or failed export leaves an earlier file
    // at this path as it was.
    QSaveFile file(request.path);
    if (!file.open(QIODevice::WriteOnly)) {
        out.error = file.errorString();
        return finish(ExportEnd::Failed);
    }
    // Written beside the export as it goes, kept only with it.
    core::FlaggedLinesFile flagged(request.flaggedPath,
                                   QStringLiteral("Personas que no volverían iguales al cargar %1")
                                       .arg(QDir::toNativeSeparators(QFileInfo(request.path).absoluteFilePath())));
    const ExportFormat format(request.separator, request.fields);
    const bool utf8 = request.encoding == Encoding::Utf8;
    std::string buffer;
    buffer.reserve(kFlushBytes + 4096);
    std::string line;
    bool beyondAscii = false;
    bool validUtf8 = true;
    // Both findings carry over from chunk to chunk; once one chunk is not valid UTF-8 the answer
    // is settled and later chunks skip the checks.
    auto flush = [&] {
        if (!utf8 && validUtf8) {
            // Whole lines at a time: a UTF-8 sequence never holds a line end.
            beyondAscii =
                beyondAscii || std::any_of(buffer.begin(), buffer.end(), [](char c) { return (c & 0x80) != 0; });
            validUtf8 = cp1252::isValidUtf8(buffer.data(), buffer.size());
        }
        const bool written = file.write(buffer.data(), qint64(buffer.size())) == qint64(buffer.size());
        buffer.clear();
        return written;
    };
    long long number = 0;
    for (const PEO::RECORD &person : people) {
        line.clear();
        format.appendLine(line, person);
        ++number;
        // A flagged person is still exported; the flags only add an entry to the second file.
        if (const unsigned flags = format.flags(person)) {
            ++out.flagged;
            flagged.add(QStringLiteral("línea %1 (Id. %2): %3: ")
                            .arg(number)
                            .arg(person.ID)
                            .arg(exportFlagsText(flags, request.separator))
                            .toStdString(),
                        line);
        }
        if (utf8)
            cp1252::appendUtf8(buffer, line.data(), line.size());
        else
            buffer += line;
        buffer += kLineEnd;
        if (buffer.size() >= kFlushBytes && !flush()) {
            out.error = file.errorString();
            file.cancelWriting();
            return finish(ExportEnd::Failed);
        }
        // With 10000 people, progress is stored at 4096 and 8192, and at the end. A stop request
        // is seen only here, so a shorter list runs to completion.
        if (number % kProgressEvery == 0) {
            done.store(number, std::memory_order_relaxed);
            if (stop.stop_requested()) {
                file.cancelWriting();
                return finish(ExportEnd::Stopped);
            }
        }
    }
    // Sends the last partial chunk; an empty list commits an empty file. The error text is taken
    // before the writing is cancelled.
    if (!flush() || !file.commit()) {
        out.error = file.errorString();
        file.cancelWriting();
        return finish(ExportEnd::Failed);
    }
    out.written = number;
    done = number;
    // True when Windows-1252 text could be mistaken for UTF-8: "Ã©" is stored as C3 A9, which
    // UTF-8 reads as "é". Plain ASCII reads the same either way and does not count.
    out.readsAsUtf8 = !utf8 && beyondAscii && validUtf8;
    // The export is already in place, so a failure here is reported apart and the outcome remains
    // Done.
    out.flaggedWritten = flagged.commit();
    out.flaggedError = flagged.error();
    return finish(ExportEnd::Done);
}

} // namespace people
