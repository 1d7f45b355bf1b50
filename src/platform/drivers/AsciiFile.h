#pragma once

#include "DriverTypes.h"

#include <QString>

#include <memory>

namespace drv {

// A text file read line by line: one record per line, in file order, each
// delivered into a record of recordSize bytes filled with blanks on the right.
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

    Result set();                    // before the first line
    Result next(char *record);       // NoMoreRecords at the end
    int recordSize() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace drv
