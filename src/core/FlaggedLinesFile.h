#pragma once

#include <QSaveFile>
#include <QString>

#include <string>
#include <string_view>

namespace core {

// A list of flagged lines beside a file loaded or written, made as the lines
// come and kept only by commit(): a title line, then one line per flag.
class FlaggedLinesFile {
public:
    FlaggedLinesFile(const QString &path, const QString &title);
    FlaggedLinesFile(const FlaggedLinesFile &) = delete;
    FlaggedLinesFile &operator=(const FlaggedLinesFile &) = delete;

    // One line: why (UTF-8, as given), then the line's text in Windows-1252
    // with its control characters shown as '?'.
    void add(const std::string &why, std::string_view text);
    // Keeps the file; false with error() set when it could not be written.
    bool commit();
    // Leaves no file, nor the one that was there before.
    void cancel();
    QString error() const { return m_error; }

private:
    void flush();

    QSaveFile m_file;
    QString m_error;
    std::string m_buffer;
};

} // namespace core
