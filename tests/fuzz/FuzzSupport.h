#pragma once

// What the fuzz targets share: a failed property stops the run with a
// message (libFuzzer keeps the input that did it), a scratch directory that
// is the current one, a file in memory, and a message box that must never
// show.

#include "platform/runtime/MessageBox.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <concepts>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

[[noreturn]] inline void fail(const char *what, const std::string &detail = {})
{
    std::fprintf(stderr, "\n*** property broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

inline void require(bool holds, const char *what, const std::string &detail = {})
{
    if (!holds)
        fail(what, detail);
}

// The detail made only when the property is broken: most checks hold.
template <typename Detail>
requires std::invocable<Detail>
inline void require(bool holds, const char *what, Detail &&detail)
{
    if (!holds)
        fail(what, std::string(detail()));
}

// Bytes shown so that a control character or a high byte can be read.
inline std::string shown(std::string_view bytes)
{
    std::string out = "\"";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\') {
            out.push_back(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out + "\"";
}

// Any message box is a failure: the code under test met something it
// reports to the user, which the target does not expect.
inline void refuseMessageBoxes()
{
    rt::setMessageBoxHandler([](const rt::MessageBoxRequest &r) -> int {
        fail("a message box was shown", (r.caption + QStringLiteral(": ") + r.text).toStdString());
    });
}

// A fresh directory made the current one, in memory where the system has
// /dev/shm; it stays for the run and goes with the machine's next cleanup.
inline QString enterScratchDirectory(const char *target)
{
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString path =
        base + QStringLiteral("/traspaso-%1-%2").arg(QString::fromLatin1(target)).arg(QString::number(::getpid()));
    QDir().mkpath(path);
    QDir::setCurrent(path);
    return path;
}

// A file that lives in memory only, reachable by name while it is open.
class MemoryFile {
public:
    explicit MemoryFile(std::string_view bytes) : m_fd(::memfd_create("fuzz", MFD_CLOEXEC))
    {
        require(m_fd >= 0, "memfd_create");
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            require(n > 0, "write to the memory file");
            done += std::size_t(n);
        }
    }
    ~MemoryFile() { ::close(m_fd); }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    QString name() const { return QStringLiteral("/proc/self/fd/%1").arg(m_fd); }

private:
    int m_fd;
};

// An input that starts with a field map: a separator, then one byte per
// field number ('0' + number) up to a line feed, then the text it is for.
struct MappedInput {
    char separator = 0;
    std::vector<std::int16_t> fields;
    std::string_view text;
};

inline std::optional<MappedInput> mappedInput(std::string_view input)
{
    const std::size_t header = input.find('\n');
    if (header == std::string_view::npos || header == 0 || header > 17)
        return std::nullopt;
    MappedInput mapped;
    mapped.separator = input[0];
    for (const char c : input.substr(1, header - 1))
        mapped.fields.push_back(std::int16_t(static_cast<signed char>(c) - '0'));
    mapped.text = input.substr(header + 1);
    return mapped;
}

} // namespace fuzz
