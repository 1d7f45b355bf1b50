#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <vector>

namespace fw {

// The INI manager: a Windows profile file read and written by section and
// key. The file is kept as lines, so what it holds besides our keys stays
// exactly as it was.
class INIClass {
public:
    enum Mode { IniFile, Registry };

    INIClass() = default;
    ~INIClass();
    INIClass(const INIClass &) = delete;
    INIClass &operator=(const INIClass &) = delete;

    // Reads the file and the sector list from "__Dont_Touch_Me__".
    void Init(const QString &fileName, Mode mode = IniFile);
    // Writes the sector list back and releases it.
    void Kill();

    QString TryFetch(const QString &section, const QString &key) const;
    void Update(const QString &section, const QString &key, const QString &value);
    void Remove(const QString &section, const QString &key);
    bool isInitialised() const;
    QString fileName() const;

    struct Sector {
        QString a, b, c;
    };
    std::vector<Sector> sectors() const;

private:
    QString fetch(const QString &section, const QString &key) const;
    void update(const QString &section, const QString &key, const QString &value);
    void remove(const QString &section, const QString &key);
    void load() const;
    void save();
    int findSection(const QString &section) const;
    int findKey(int sectionLine, const QString &key) const;

    mutable QMutex m_lock;
    QString m_fileName;
    mutable QStringList m_lines; // the file as last read
    std::vector<Sector> m_sectors;
    bool m_initialised = false;
};

} // namespace fw
