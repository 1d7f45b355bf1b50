#pragma once

#include <QMutex>
#include <QRect>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace fw {

// The INI manager: a Windows profile file read and written by section and
// key. The file is kept as lines with their own line ends, so what it holds
// besides our keys stays exactly as it was, byte for byte.
class INIClass {
public:
    enum class Mode { IniFile, Registry };

    INIClass() = default;
    ~INIClass();
    INIClass(const INIClass &) = delete;
    INIClass &operator=(const INIClass &) = delete;

    // Reads the file and the sector list from "__Dont_Touch_Me__".
    void Init(const QString &fileName, Mode mode = Mode::IniFile);
    // Writes the sector list back and releases it.
    void Kill();

    QString tryFetch(const QString &section, const QString &key) const;
    void update(const QString &section, const QString &key, const QString &value);
    void remove(const QString &section, const QString &key);
    bool isInitialised() const;
    QString fileName() const;

    // A window's placement as its section keeps it; position and size in
    // dialog units, absent while the window was maximised or minimised.
    struct WindowPlacement {
        bool maximized = false;
        bool minimized = false;
        std::optional<QRect> geometry;
    };
    // Nothing when the file holds no placement under the section.
    std::optional<WindowPlacement> fetchWindow(const QString &section) const;
    // "Maximize" and "Minimize" as "Yes" or "No", then "XPos", "YPos",
    // "Width" and "Height", which are removed instead while the window is
    // maximised or minimised.
    void updateWindow(const QString &section, const WindowPlacement &placement);

    struct Sector {
        QString a, b, c;
    };
    std::vector<Sector> sectors() const;

private:
    QString fetch(const QString &section, const QString &key) const;
    // Changes to the lines as last read, true when they changed; one save()
    // then writes them all.
    bool changeValue(const QString &section, const QString &key, const QString &value);
    bool changeRemove(const QString &section, const QString &key);
    void load() const;
    void save();
    int findSection(const QString &section) const;
    int findKey(int sectionLine, const QString &key) const;
    // The lines of the sector entries ("Sectors_<n>") in "__Dont_Touch_Me__", by n.
    std::map<int, int> sectorEntries() const;
    // A line of ours, ended as the file ends its lines.
    void insertLine(qsizetype at, const QString &text);
    void removeLine(qsizetype at);

    struct Line {
        QString text;
        QByteArray end; // "\r\n", "\n", or nothing after the last line
    };

    mutable QMutex m_lock;
    QString m_fileName;
    mutable QList<Line> m_lines;  // the file as last read
    mutable QByteArray m_newline; // the file's own line end
    std::vector<Sector> m_sectors;
    bool m_initialised = false;
};

} // namespace fw
