// The INI file: any bytes as traspaso.INI, one change of the INI manager,
// the file read again. Input: an operation byte, a value, a line break,
// then the file. The operation byte names the section (bits 0-1), the key
// (bits 2-3), what is done (bits 4-5: update, remove, a window's placement,
// start and end of the manager) and, for a placement, whether the window
// was maximised or minimised (bits 6-7).
//
// Holds: every line the change does not own (the keys it writes in the
// first section of its name, a section it adds and the blank line before
// it) comes back byte for byte with its own line end; a line it adds ends
// as the file's first line does, and the file's last line keeps or lacks
// its line end (a blank line now last keeps its own); what was written
// reads back.

#include "FuzzSupport.h"

#include "platform/framework/files/INIClass.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

const QString kFile = QStringLiteral("traspaso.INI");
const QString kSections[4] = {QStringLiteral("__Dont_Touch_Me__"), QStringLiteral("_PreviewWindow_"),
                              QStringLiteral("_PreviewAskPagesWindow_"), QStringLiteral("Otra Sección")};
const QString kKeys[4] = {QStringLiteral("Sectors"), QStringLiteral("Maximize"), QStringLiteral("XPos"),
                          QStringLiteral("Sectors_1")};
const QStringList kWindowKeys = {QStringLiteral("Maximize"), QStringLiteral("Minimize"), QStringLiteral("XPos"),
                                 QStringLiteral("YPos"),     QStringLiteral("Width"),    QStringLiteral("Height")};

struct Line {
    QByteArray text;
    QByteArray end;
};

std::vector<Line> linesOf(const QByteArray &bytes)
{
    std::vector<Line> lines;
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0) {
            lines.push_back({bytes.mid(start), {}});
            break;
        }
        const qsizetype end = lf > start && bytes[lf - 1] == '\r' ? lf - 1 : lf;
        lines.push_back({bytes.mid(start, end - start), bytes.mid(end, lf + 1 - end)});
        start = lf + 1;
    }
    return lines;
}

QString textOf(const Line &line)
{
    return QString::fromLatin1(line.text);
}

bool isSection(const Line &line)
{
    const QString t = textOf(line).trimmed();
    return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

bool namesSection(const Line &line, const QString &section)
{
    const QString t = textOf(line).trimmed();
    return isSection(line) && t.mid(1, t.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
}

// The key of a line "key = value", or nothing.
std::optional<QString> keyOf(const Line &line)
{
    const QString t = textOf(line);
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return std::nullopt;
    return t.left(eq).trimmed();
}

// The lines of a file without those a change of these keys in the first
// section of that name may own; `added` marks the section as one the change
// made, whose header and blank line before it go too.
std::vector<Line> notOwned(const std::vector<Line> &lines, const QString &section,
                           const std::function<bool(const QString &)> &owned, bool added)
{
    std::vector<Line> out;
    bool inside = false;
    bool seen = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        if (isSection(l)) {
            inside = !seen && namesSection(l, section);
            seen = seen || inside;
            if (inside && added) {
                if (!out.empty() && out.back().text.isEmpty() && i > 0)
                    out.pop_back(); // the blank line before the section it added
                continue;
            }
        } else if (inside) {
            if (const auto key = keyOf(l); key && owned(*key))
                continue;
        }
        out.push_back(l);
    }
    return out;
}

bool hasSection(const std::vector<Line> &lines, const QString &section)
{
    for (const Line &l : lines) {
        if (namesSection(l, section))
            return true;
    }
    return false;
}

void keepsWhatItDoesNotOwn(const QByteArray &before, const QByteArray &after, const QString &section,
                           const std::function<bool(const QString &)> &owned)
{
    const std::vector<Line> old = linesOf(before);
    const std::vector<Line> now = linesOf(after);
    const QByteArray newline = !old.empty() && !old.front().end.isEmpty() ? old.front().end : QByteArray("\r\n");
    const bool added = !hasSection(old, section) && hasSection(now, section);
    const std::vector<Line> kept = notOwned(old, section, owned, false);
    const std::vector<Line> back = notOwned(now, section, owned, added);
    fuzz::require(kept.size() == back.size(), "the lines it does not own are all there",
                  [&] { return fuzz::shown(before.toStdString()) + "\nbecame\n" + fuzz::shown(after.toStdString()); });
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // A last line without a line end may gain the file's own after it;
        // in a file without a final line end, the line now last loses its own.
        const QByteArray was = kept[i].text + kept[i].end;
        const QByteArray is = back[i].text + back[i].end;
        const bool nowLast = i + 1 == back.size() && back[i].end.isEmpty() && old.back().end.isEmpty();
        fuzz::require(
            is == was || (kept[i].end.isEmpty() && is == was + newline) || (nowLast && is + kept[i].end == was),
            "a line it does not own comes back as it was",
            [&] { return fuzz::shown(before.toStdString()) + "\nbecame\n" + fuzz::shown(after.toStdString()); });
    }
    for (std::size_t i = 0; i + 1 < now.size(); ++i) {
        fuzz::require(!now[i].end.isEmpty(), "only the last line may lack a line end");
    }
    if (!now.empty()) {
        // A blank line that is now last keeps its line end: without it, it would be gone.
        const bool lastWithout = !old.empty() && old.back().end.isEmpty() && !now.back().text.isEmpty();
        fuzz::require(now.back().end.isEmpty() == lastWithout, "the last line keeps or lacks its line end", [&] {
            return fuzz::shown(before.toStdString()) + "\nbecame\n" + fuzz::shown(after.toStdString());
        });
    }
}

QByteArray contents()
{
    QFile f(kFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int keyLines(const QByteArray &bytes, const QString &section, const QString &key)
{
    int n = 0;
    bool inside = false, seen = false;
    for (const Line &l : linesOf(bytes)) {
        if (isSection(l)) {
            inside = !seen && namesSection(l, section);
            seen = seen || inside;
        } else if (inside) {
            const auto k = keyOf(l);
            n += k && k->compare(key, Qt::CaseInsensitive) == 0;
        }
    }
    return n;
}

bool isSectorKey(const QString &key)
{
    if (key.compare(QLatin1String("Sectors"), Qt::CaseInsensitive) == 0)
        return true;
    if (!key.startsWith(QLatin1String("Sectors_"), Qt::CaseInsensitive))
        return false;
    bool number = false;
    key.mid(8).toInt(&number);
    return number;
}

std::vector<QString> sectorTexts(const fw::INIClass &ini)
{
    std::vector<QString> out;
    for (const fw::INIClass::Sector &s : ini.sectors())
        out.push_back(s.a + QLatin1Char(',') + s.b + QLatin1Char(',') + s.c);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    fuzz::enterScratchDirectory("inifile");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype header = input.indexOf('\n');
    if (header < 1)
        return 0;
    const std::uint8_t op = data[0];
    const QString section = kSections[op & 3];
    const QString key = kKeys[(op >> 2) & 3];
    const QByteArray valueBytes = input.mid(1, header - 1);
    // A value as the program writes one: no white space around it.
    const QString value = QString::fromLatin1(valueBytes).trimmed();
    const QByteArray before = input.mid(header + 1);
    {
        QFile f(kFile);
        fuzz::require(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(before) == before.size(),
                      "the file is made");
    }

    switch ((op >> 4) & 3) {
    case 0: {
        fw::INIClass ini;
        ini.Init(kFile);
        ini.update(section, key, value);
        keepsWhatItDoesNotOwn(before, contents(), section,
                              [&](const QString &k) { return k.compare(key, Qt::CaseInsensitive) == 0; });
        fw::INIClass again;
        again.Init(kFile);
        fuzz::require(again.tryFetch(section, key) == value, "the value written reads back",
                      [&] { return again.tryFetch(section, key).toStdString() + " for " + value.toStdString(); });
        break;
    }
    case 1: {
        const int had = keyLines(before, section, key);
        fw::INIClass ini;
        ini.Init(kFile);
        ini.remove(section, key);
        const QByteArray after = contents();
        keepsWhatItDoesNotOwn(before, after, section,
                              [&](const QString &k) { return k.compare(key, Qt::CaseInsensitive) == 0; });
        fuzz::require(keyLines(after, section, key) == std::max(had - 1, 0), "the key's line is gone");
        break;
    }
    case 2: {
        fw::INIClass::WindowPlacement p;
        p.maximized = op & 0x40;
        p.minimized = op & 0x80;
        const auto at = [&](int i) { return i < valueBytes.size() ? int(static_cast<signed char>(valueBytes[i])) : 1; };
        p.geometry = QRect(at(0) * 37, at(1) * 11, at(2), at(3));
        fw::INIClass ini;
        ini.Init(kFile);
        ini.updateWindow(section, p);
        keepsWhatItDoesNotOwn(before, contents(), section,
                              [](const QString &k) { return kWindowKeys.contains(k, Qt::CaseInsensitive); });
        fw::INIClass again;
        again.Init(kFile);
        const std::optional<fw::INIClass::WindowPlacement> read = again.fetchWindow(section);
        fuzz::require(read && read->maximized == p.maximized && read->minimized == p.minimized,
                      "the placement reads back");
        if (!p.maximized && !p.minimized) {
            const bool shown = p.geometry->width() > 0 && p.geometry->height() > 0;
            fuzz::require(read->geometry.has_value() == shown && (!shown || *read->geometry == *p.geometry),
                          "the window's place reads back");
        }
        break;
    }
    case 3: {
        fw::INIClass ini;
        ini.Init(kFile);
        const std::vector<QString> sectors = sectorTexts(ini);
        ini.Kill();
        keepsWhatItDoesNotOwn(before, contents(), kSections[0], isSectorKey);
        fw::INIClass again;
        again.Init(kFile);
        const std::vector<QString> read = sectorTexts(again);
        fuzz::require(read == sectors, "the sector list reads back", [&] {
            QString shown = QStringLiteral("read:");
            for (const QString &s : read)
                shown += QLatin1Char(' ') + s;
            shown += QStringLiteral("\nwritten:");
            for (const QString &s : sectors)
                shown += QLatin1Char(' ') + s;
            return shown.toStdString();
        });
        again.Kill();
        break;
    }
    }
    return 0;
}
