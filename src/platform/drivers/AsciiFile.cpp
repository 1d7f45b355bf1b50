/*
 * Reads a text file as records of limited length in Windows-1252. Opening checks the file, takes
 * the lock that the access mode asks for, reads the whole content once to settle the encoding and
 * then goes back to the first line. Each read delivers the next piece of the current line, and
 * fetches and converts a new line only when the current one is used up. The descriptor, the line
 * and the position in it are shared by all reads, so records come strictly in order until set()
 * starts over.
 */
#include "platform/drivers/AsciiFile.h"

#include "platform/drivers/AsciiLineReader.h"
#include "platform/runtime/Cp1252.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drv {

namespace {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) { }
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    // Gives the descriptor away without closing it, so the lock stays held by the new owner.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd); // also gives up its flock
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// Takes the errno value as an argument, so later calls that change errno cannot spoil the message.
Result systemFailure(int code, int error)
{
    Result result = fail(code);
    result.driverCode = error;
    result.driverText = QString::fromLocal8Bit(std::strerror(error));
    return result;
}

Result refused(const char *why)
{
    Result result = fail(AccessDenied);
    result.driverText = QString::fromLatin1(why);
    return result;
}

} // namespace

struct AsciiFile::Impl {
    explicit Impl(int size) : recordSize(size) { }

    int recordSize;
    QString name;
    FileDescriptor fd;
    bool utf8 = false;
    AsciiLineReader reader;
    // The current line in Windows-1252, delivered recordSize bytes at a time.
    std::string line;
    std::size_t delivered = 0;
    // True while the line still has a record to give. It is set even for an empty line, which
    // therefore yields one empty record.
    bool pending = false;
    std::string raw;
};

// A size below 1 becomes 1; with 0 a line would never be used up, and reading would repeat it
// forever.
AsciiFile::AsciiFile(int recordSize) : d(std::make_unique<Impl>(std::max(recordSize, 1))) { }

AsciiFile::~AsciiFile() = default;

void AsciiFile::setName(const QString &name)
{
    d->name = name;
}

QString AsciiFile::name() const
{
    return d->name;
}

Result AsciiFile::open(int accessMode)
{
    // Gives up this object's own lock first: flock sets separate opens against each other even
    // within one process, so reopening the same file could otherwise be refused. It also means
    // that a failed open leaves the object closed.
    close();
    if (d->name.isEmpty())
        return fail(FileNotFound);
    const QByteArray path = QFile::encodeName(d->name);
    struct stat info { };
    if (::stat(path.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? fail(FileNotFound) : systemFailure(AccessDenied, errno);
    // Checked before opening, since opening a named pipe for reading would wait for a writer.
    if (!S_ISREG(info.st_mode))
        return systemFailure(DriverError, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);

    // The low nibble tells what this open does, the high one what it denies: ReadWrite|DenyWrite
    // is 0x22, so it wants to write (2) and denies writing (0x20).
    const bool wantWrite = (accessMode & 0x0F) != ReadOnly;
    // Root may write anything; a file without any write permission is
    // still meant to be read-only.
    if (wantWrite && (::access(path.constData(), W_OK) != 0 || (info.st_mode & 0222) == 0))
        return refused("the file cannot be written");

    // Opened for reading even when writing is asked for; the wish to write decides only the
    // permission check and the lock.
    FileDescriptor fd(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno == ENOENT ? fail(FileNotFound)
                               : systemFailure(errno == EACCES ? AccessDenied : DriverError, errno);

    // Sharing through flock: an open that denies others takes the lock
    // exclusively, an open that may write takes it shared (so it fails while
    // someone denies writing), a plain read takes none.
    const int deny = accessMode & 0xF0;
    const bool denies = deny == DenyAll || deny == DenyWrite || deny == DenyRead;
    if (denies || wantWrite) {
        // LOCK_NB makes a conflict fail at once instead of waiting for the other holder.
        if (::flock(fd.get(), (denies ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                return refused("another open holds the file and denies writing");
            return systemFailure(DriverError, errno);
        }
    }

    int error = 0;
    // This pass leaves the file offset at the end, which is why open finishes with set().
    d->utf8 = isUtf8File(fd.get(), error);
    if (error != 0)
        return systemFailure(DriverError, error);
    // Handed over only after every check, so each earlier return closes the local descriptor and
    // drops its lock.
    d->fd.reset(fd.release());
    return set();
}

void AsciiFile::close()
{
    d->fd.reset();
    d->pending = false;
    d->line.clear();
}

bool AsciiFile::isOpen() const
{
    return d->fd.get() >= 0;
}

Result AsciiFile::set()
{
    if (!isOpen())
        return fail(FileNotOpen);
    // The byte-order mark of a UTF-8 file is no part of its first line: a
    // file of nothing else has no lines at all.
    off_t start = 0;
    char mark[3];
    // pread leaves the file offset alone, and a file shorter than three bytes simply has no mark.
    if (d->utf8 && ::pread(d->fd.get(), mark, sizeof mark, 0) == 3 && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0)
        start = 3;
    if (::lseek(d->fd.get(), start, SEEK_SET) < 0)
        return systemFailure(DriverError, errno);
    // The reader is told the offset so that its byte count includes the mark: bytesRead() starts
    // at 3 after one.
    d->reader.start(d->fd.get(), start);
    d->pending = false;
    d->delivered = 0;
    return {};
}

// The record needs room for recordSize bytes and gets no terminator. The view is never longer than
// that, so the padding length cannot wrap. On failure the record is left untouched.
Result AsciiFile::next(char *record)
{
    std::string_view view;
    if (Result r = next(view); !r)
        return r;
    const auto size = static_cast<std::size_t>(d->recordSize);
    std::memcpy(record, view.data(), view.size());
    std::memset(record + view.size(), ' ', size - view.size());
    return {};
}

Result AsciiFile::next(std::string_view &record, bool *continues)
{
    if (!isOpen())
        return fail(FileNotOpen);
    // Taken before a new line may be loaded. With a recordSize of 255, a line of 600 characters
    // gives 255, 255 and 90, carried on for the last two; one of 510 gives exactly two records and
    // no empty third.
    const bool carriedOn = d->pending;
    if (!d->pending) {
        int error = 0;
        if (!d->reader.nextLine(d->raw, error))
            return error ? systemFailure(DriverError, error) : fail(NoMoreRecords);
        const std::string_view bytes = d->raw;
        if (d->utf8) {
            // Each character takes at least one byte in UTF-8 and exactly one in Windows-1252, so
            // the input's length is room enough; the second resize cuts to what was written.
            d->line.resize(bytes.size());
            d->line.resize(cp1252::fromUtf8(bytes, d->line.data(), d->line.size()));
        } else {
            d->line.assign(bytes);
        }
        d->delivered = 0;
        d->pending = true;
    }
    const auto size = static_cast<std::size_t>(d->recordSize);
    const std::size_t n = std::min(size, d->line.size() - d->delivered);
    record = std::string_view(d->line.data() + d->delivered, n);
    d->delivered += n;
    if (d->delivered >= d->line.size())
        d->pending = false;
    if (continues)
        *continues = carriedOn;
    return {};
}

bool AsciiFile::isUtf8() const
{
    return isOpen() && d->utf8;
}

// Lines are read whole, so the first record of a long line already counts all of it.
long long AsciiFile::bytesRead() const
{
    return isOpen() ? d->reader.consumed() : 0;
}

// Asks the system each time, so growth since the open shows; a failed query also gives -1.
long long AsciiFile::size() const
{
    struct stat info { };
    if (!isOpen() || ::fstat(d->fd.get(), &info) != 0)
        return -1;
    return static_cast<long long>(info.st_size);
}

int AsciiFile::recordSize() const
{
    return d->recordSize;
}

} // namespace drv
