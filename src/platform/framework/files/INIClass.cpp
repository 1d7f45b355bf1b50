/*
 * Reads and changes a text file of [section] headings and key=value lines, keeping the other lines
 * in place. Looking up or changing a value takes m_lock, loads the file afresh into m_lines, works
 * on those lines through helpers that take no lock themselves, and saves only if a line changed.
 * The line indexes these helpers return hold only until a line is inserted or removed. The list of
 * sectors works differently: Init reads it into m_sectors, where it stays until Kill writes it
 * back, so Kill does nothing without an earlier Init.
 */
#include "platform/framework/files/INIClass.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <functional>

namespace fw {

namespace {
const QString kBookkeeping = QStringLiteral("__Dont_Touch_Me__");
const QString kSectors = QStringLiteral("Sectors");

// Blanks around and inside the brackets do no harm: " [ Main ] " is a heading, and sectionName
// makes "Main" of it.
bool isSectionLine(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

QString sectionName(const QString &line)
{
    const QString t = line.trimmed();
    return t.mid(1, t.size() - 2).trimmed();
}
} // namespace

INIClass::~INIClass() = default;

void INIClass::Init(const QString &fileName, Mode)
{
    QMutexLocker lock(&m_lock);
    m_fileName = fileName;
    load();
    m_sectors.clear();
    // The entries the file holds, up to the first missing one: a count alone
    // ("Sectors=2000000000") makes no list.
    const int count = fetch(kBookkeeping, kSectors).toInt();
    const std::map<int, int> entries = sectorEntries();
    for (int i = 1; i <= count; ++i) {
        const auto entry = entries.find(i);
        if (entry == entries.end())
            break;
        const QString &line = m_lines[entry->second].text;
        // An entry with fewer parts is accepted: "Sectors_1=a,b" gives a, b and an empty third
        // part, as value returns an empty string past the end of the list.
        const QStringList parts = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed().split(QLatin1Char(','));
        // Each part as it will read back once written: a blank or CR ending
        // the last would be lost at the end of its line.
        m_sectors.push_back({parts.value(0).trimmed(), parts.value(1).trimmed(), parts.value(2).trimmed()});
    }
    m_initialised = true;
}

void INIClass::Kill()
{
    QMutexLocker lock(&m_lock);
    if (!m_initialised)
        return;
    // Loaded again so that changes made to the file since Init are kept when it is saved.
    load();
    // Entries of an earlier, longer list go away with it: those the file holds.
    const int old = fetch(kBookkeeping, kSectors).toInt();
    std::vector<int> gone;
    for (const auto &[number, line] : sectorEntries()) {
        // With 3 sectors in memory and a stored count of 5, entries 4 and 5 go, while an entry 6
        // lies outside the stored count and stays.
        if (number > int(m_sectors.size()) && number <= old)
            gone.push_back(line);
    }
    // The map is ordered by entry number, not by line. Removing from the highest line down keeps
    // the indexes still to come valid.
    std::sort(gone.begin(), gone.end(), std::greater<>());
    for (const int line : gone)
        removeLine(line);
    bool changed = !gone.empty();
    // The |= runs its right side even when changed is already true; with || the remaining values
    // would not be written.
    changed |= changeValue(kBookkeeping, kSectors, QString::number(m_sectors.size()));
    for (std::size_t i = 0; i < m_sectors.size(); ++i) {
        const Sector &s = m_sectors[i];
        changed |= changeValue(kBookkeeping, kSectors + QLatin1Char('_') + QString::number(i + 1),
                               s.a + QLatin1Char(',') + s.b + QLatin1Char(',') + s.c);
    }
    if (changed)
        save();
    m_sectors.clear();
    m_initialised = false;
}

bool INIClass::isInitialised() const
{
    QMutexLocker lock(&m_lock);
    return m_initialised;
}

QString INIClass::fileName() const
{
    QMutexLocker lock(&m_lock);
    return m_fileName;
}

std::vector<INIClass::Sector> INIClass::sectors() const
{
    QMutexLocker lock(&m_lock);
    return m_sectors;
}

// Splits at each LF and keeps a line's own ending beside its text, so that save can write mixed
// endings back as they were. An "a" with CR LF followed by a bare "b" becomes two lines, the
// second with no ending. A file that cannot be opened leaves m_lines empty, like a new one.
void INIClass::load() const
{
    m_lines.clear();
    m_newline = QByteArrayLiteral("\r\n"); // a new file is a Windows profile file
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    bool newlineSeen = false;
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0) {
            m_lines.append({QString::fromLatin1(bytes.mid(start)), {}});
            break;
        }
        const qsizetype end = lf > start && bytes[lf - 1] == '\r' ? lf - 1 : lf;
        m_lines.append({QString::fromLatin1(bytes.mid(start, end - start)), bytes.mid(end, lf + 1 - end)});
        // The first ending found becomes the one for lines added later.
        if (!newlineSeen) {
            m_newline = m_lines.last().end;
            newlineSeen = true;
        }
        start = lf + 1;
    }
}

// QSaveFile writes to a temporary file and puts it in place of the old one on commit, so a write
// that breaks off leaves the former contents.
void INIClass::save()
{
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly))
        return;
    QByteArray out;
    for (const Line &l : m_lines)
        out += l.text.toLatin1() + l.end;
    f.write(out);
    f.commit();
}

void INIClass::insertLine(qsizetype at, const QString &text)
{
    Line line{text, m_newline};
    // A file whose last line has no line end keeps it so.
    if (at == m_lines.size() && at > 0 && m_lines[at - 1].end.isEmpty()) {
        m_lines[at - 1].end = m_newline;
        line.end.clear();
    }
    m_lines.insert(at, line);
}

void INIClass::removeLine(qsizetype at)
{
    // The line now last loses its line end, as the removed one had none;
    // not a blank line, which without its line end would be gone.
    if (at == m_lines.size() - 1 && at > 0 && m_lines[at].end.isEmpty() && !m_lines[at - 1].text.isEmpty())
        m_lines[at - 1].end.clear();
    m_lines.removeAt(at);
}

// Case is ignored, and of several headings with the same name the first counts; -1 means there is
// none.
int INIClass::findSection(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines[i].text;
        if (isSectionLine(line) && sectionName(line).compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Collects the entries in one pass, each number leading to its line index, so callers need not
// look up every number that the stored count claims.
std::map<int, int> INIClass::sectorEntries() const
{
    std::map<int, int> entries;
    const int section = findSection(kBookkeeping);
    if (section < 0)
        return entries;
    const QString prefix = kSectors + QLatin1Char('_');
    for (int i = section + 1; i < m_lines.size() && !isSectionLine(m_lines[i].text); ++i) {
        const QString &line = m_lines[i].text;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!key.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // Named exactly as the entry's number is written, as the lookup by name would find it.
        bool ok = false;
        const int number = key.mid(prefix.size()).toInt(&ok);
        // "Sectors_01" reads as 1, but 1 is written "1" and not "01", so the line is passed over.
        // For a repeated number try_emplace keeps the first line, the one findKey would return.
        if (ok && QString::number(number) == key.mid(prefix.size()))
            entries.try_emplace(number, i);
    }
    return entries;
}

// Stops at the next heading, so a key of the same name in another section is not found. A line
// that begins with = has no key and is skipped.
int INIClass::findKey(int sectionLine, const QString &key) const
{
    for (int i = sectionLine + 1; i < m_lines.size() && !isSectionLine(m_lines[i].text); ++i) {
        const QString &line = m_lines[i].text;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// A missing section, a missing key and an empty value all give an empty string. Only the first =
// separates, so "k = a=b" gives "a=b".
QString INIClass::fetch(const QString &section, const QString &key) const
{
    const int s = findSection(section);
    if (s < 0)
        return {};
    const int k = findKey(s, key);
    if (k < 0)
        return {};
    const QString &line = m_lines[k].text;
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

// Returns whether m_lines changed, which tells the caller if a save is needed. Whole lines are
// compared, so "k = v" differs from "k=v" and is rewritten.
bool INIClass::changeValue(const QString &section, const QString &key, const QString &value)
{
    const QString line = key + QLatin1Char('=') + value;
    int s = findSection(section);
    if (s < 0) {
        // A new section goes after the last line with content, a blank line
        // before it; blank lines that end the file stay where they are.
        qsizetype at = m_lines.size();
        while (at > 0 && m_lines[at - 1].text.trimmed().isEmpty())
            --at;
        // Moves at past the blank line, so the heading lands below it. In a file without content
        // at is 0, and the heading comes first.
        if (at > 0)
            insertLine(at++, QString());
        insertLine(at, QLatin1Char('[') + section + QLatin1Char(']'));
        s = int(at);
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        if (m_lines[k].text == line)
            return false;
        m_lines[k].text = line;
    } else {
        // The key goes below the section's last line with content, so blank lines before the next
        // heading stay between the two.
        int end = s + 1;
        while (end < m_lines.size() && !isSectionLine(m_lines[end].text))
            ++end;
        while (end > s + 1 && m_lines[end - 1].text.trimmed().isEmpty())
            --end;
        insertLine(end, line);
    }
    return true;
}

// Takes out the key's line only; the heading stays even if no key is left under it.
bool INIClass::changeRemove(const QString &section, const QString &key)
{
    const int s = findSection(section);
    if (s < 0)
        return false;
    const int k = findKey(s, key);
    if (k < 0)
        return false;
    removeLine(k);
    return true;
}

QString INIClass::tryFetch(const QString &section, const QString &key) const
{
    QMutexLocker lock(&m_lock);
    load();
    return fetch(section, key);
}

void INIClass::update(const QString &section, const QString &key, const QString &value)
{
    QMutexLocker lock(&m_lock);
    load();
    if (changeValue(section, key, value))
        save();
}

void INIClass::remove(const QString &section, const QString &key)
{
    QMutexLocker lock(&m_lock);
    load();
    if (changeRemove(section, key))
        save();
}

namespace {
const QString kMaximize = QStringLiteral("Maximize");
const QString kMinimize = QStringLiteral("Minimize");
// The order is that of the values arrays in fetchWindow and updateWindow, where one index serves
// both.
const QString kPositionKeys[] = {QStringLiteral("XPos"), QStringLiteral("YPos"), QStringLiteral("Width"),
                                 QStringLiteral("Height")};

QString yesNo(bool on)
{
    return on ? QStringLiteral("Yes") : QStringLiteral("No");
}
} // namespace

// Gives no placement only if the section is missing. A section with incomplete numbers still
// yields the two flags, with geometry left unset.
std::optional<INIClass::WindowPlacement> INIClass::fetchWindow(const QString &section) const
{
    QMutexLocker lock(&m_lock);
    load();
    if (findSection(section) < 0)
        return std::nullopt;
    WindowPlacement p;
    p.maximized = fetch(section, kMaximize).compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
    p.minimized = fetch(section, kMinimize).compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
    int values[4] = {};
    bool complete = true;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = fetch(section, kPositionKeys[i]).toInt(&ok);
        complete = complete && ok;
    }
    // One missing or unreadable number, or a Width of 0, rejects the whole rectangle; negative
    // XPos and YPos are accepted.
    if (complete && values[2] > 0 && values[3] > 0)
        p.geometry = QRect(values[0], values[1], values[2], values[3]);
    return p;
}

void INIClass::updateWindow(const QString &section, const WindowPlacement &placement)
{
    QMutexLocker lock(&m_lock);
    load();
    bool changed = changeValue(section, kMaximize, yesNo(placement.maximized));
    changed |= changeValue(section, kMinimize, yesNo(placement.minimized));
    // The position keys are removed here, so that a later fetchWindow does not return a rectangle
    // from an earlier save.
    if (placement.maximized || placement.minimized || !placement.geometry) {
        for (const QString &key : kPositionKeys)
            changed |= changeRemove(section, key);
    } else {
        const QRect &g = *placement.geometry;
        const int values[4] = {g.x(), g.y(), g.width(), g.height()};
        for (int i = 0; i < 4; ++i)
            changed |= changeValue(section, kPositionKeys[i], QString::number(values[i]));
    }
    if (changed)
        save();
}

} // namespace fw
