#pragma once

#include "platform/drivers/DriverTypes.h"

#include <QString>

#include <memory>
#include <string_view>

namespace drv {

// A text file read line by line: one record per line, in file order, each
// delivered into a record of recordSize bytes filled with blanks on the right.
//
// Lines: CR LF, a lone LF and a lone CR each end a line, and are not part of
// it; a last line without a line break is delivered like any other; an empty
// line is a record of blanks; an empty file has no records. Tabs, NUL bytes
// and other control characters are kept as they are. A line longer than
// recordSize is delivered as several consecutive records of recordSize
// characters, the last one padded with blanks: nothing is cut off unseen.
// Encoding: a file that is valid UTF-8 as a whole (with or without a
// byte-order mark, which is dropped) is decoded and converted to
// Windows-1252, "?" standing for a character that it cannot hold; any other
// file is taken as Windows-1252 bytes, as they are.
// Sharing: an open that denies others (DenyWrite, DenyRead, DenyAll) holds an
// exclusive flock on the file, an open for writing that denies nothing a
// shared one, a read-only DenyNone open none; an open that conflicts fails
// with AccessDenied, as does an open for writing of a file that cannot be
// written or has no write permission bit at all. Records are only read.
class AsciiFile {
public:
    explicit AsciiFile(int recordSize = 255);
    ~AsciiFile();
    AsciiFile(const AsciiFile &) = delete;
    AsciiFile &operator=(const AsciiFile &) = delete;

    void setName(const QString &name);
    QString name() const;

    // ReadWrite|DenyWrite fails with AccessDenied when the file cannot be
    // written or another open has denied writing; ReadOnly|DenyNone only reads.
    Result open(int accessMode);
    void close();
    bool isOpen() const;

    Result set();              // before the first line
    Result next(char *record); // NoMoreRecords at the end
    // The same record without the blanks next(char *) pads it with: its
    // characters, at most recordSize of them, valid until the next read.
    // continues: set when the record carries on the line of the record
    // before it, a line longer than recordSize.
    Result next(std::string_view &record, bool *continues = nullptr);
    int recordSize() const;

    bool isUtf8() const;         // read as UTF-8; else as Windows-1252 bytes
    long long bytesRead() const; // of the file, line ends included, so far
    long long size() const;      // of the open file as it is now; -1 when closed

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace drv
