#include "platform/drivers/AsciiLineReader.h"

#include "platform/runtime/Cp1252.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace drv {

namespace {

constexpr std::size_t kBlock = 64 * 1024;

ssize_t readSome(int fd, char *buffer, std::size_t size)
{
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

// How many bytes at the end of the block begin a UTF-8 sequence that the
// next block completes.
std::size_t incompleteTail(const char *bytes, std::size_t size)
{
    for (std::size_t k = 1; k <= 3 && k <= size; ++k) {
        const auto b = static_cast<unsigned char>(bytes[size - k]);
        if ((b & 0xC0) == 0x80)
            continue;
        const std::size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        return len > k ? k : 0;
    }
    return 0;
}

// The first CR or LF in [p, end), or end: eight bytes at a time, then one by one.
const char *FindLineEnd(const char *p, const char *end)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t lf = word ^ (ones * '\n');
        const std::uint64_t cr = word ^ (ones * '\r');
        // Non-zero exactly when one of the bytes is zero, that is LF or CR.
        if ((((lf - ones) & ~lf) | ((cr - ones) & ~cr)) & highs)
            break;
        p += 8;
    }
    while (p != end && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

} // namespace

AsciiLineReader::AsciiLineReader() : m_buffer(kBlock) { }

void AsciiLineReader::start(int fd, long long offset)
{
    m_fd = fd;
    m_pos = m_end = 0;
    m_base = offset;
}

bool AsciiLineReader::fill(int &error)
{
    m_base += static_cast<long long>(m_end);
    const ssize_t n = readSome(m_fd, m_buffer.data(), m_buffer.size());
    if (n < 0) {
        error = errno;
        m_pos = m_end = 0;
        return false;
    }
    m_pos = 0;
    m_end = static_cast<std::size_t>(n);
    return n > 0;
}

bool AsciiLineReader::nextLine(std::string &line, int &error)
{
    line.clear();
    error = 0;
    bool any = false;
    for (;;) {
        if (m_pos == m_end) {
            if (!fill(error))
                return error == 0 && any;
        }
        any = true;
        const char *begin = m_buffer.data() + m_pos;
        const char *end = m_buffer.data() + m_end;
        const char *p = FindLineEnd(begin, end);
        line.append(begin, p);
        if (p == end) {
            m_pos = m_end;
            continue;
        }
        const bool cr = *p == '\r';
        m_pos = static_cast<std::size_t>(p - m_buffer.data()) + 1;
        if (cr) {
            // The LF of a CR LF may be the first byte of the next block.
            if (m_pos == m_end && !fill(error) && error != 0)
                return false;
            if (m_pos < m_end && m_buffer[m_pos] == '\n')
                ++m_pos;
        }
        return true;
    }
}

bool isUtf8File(int fd, int &error)
{
    error = 0;
    std::vector<char> block(kBlock + 4);
    std::size_t carried = 0;
    for (;;) {
        const ssize_t n = readSome(fd, block.data() + carried, kBlock);
        if (n < 0) {
            error = errno;
            return false;
        }
        const std::size_t size = carried + static_cast<std::size_t>(n);
        if (n == 0)
            return cp1252::isValidUtf8(block.data(), size);
        const std::size_t tail = incompleteTail(block.data(), size);
        if (!cp1252::isValidUtf8(block.data(), size - tail))
            return false;
        std::memmove(block.data(), block.data() + size - tail, tail);
        carried = tail;
    }
}

} // namespace drv
