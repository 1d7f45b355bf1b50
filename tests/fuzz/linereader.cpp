// The line reader: a text file of any bytes, read as the loader reads it.
// Input: a mode byte (record size; whether the bytes start just before the
// reader's first block ends), a chunk byte (how many bytes a read of a
// stream returns at most), then the file.
//
// Holds: the records of each line, joined, are the line's bytes as the
// rules convert them (UTF-8 of a valid file to Windows-1252, any other file
// as it is), split at CR LF, LF and a lone CR; no record is longer than the
// record size and only a line's last one shorter; the padded records are
// the same; the bytes read end at the file's size. Over a stream that
// delivers the bytes a few at a time, the lines and the offset after each,
// and whether the bytes are UTF-8, are the same as at once.

#include "FuzzSupport.h"
#include "Reference.h"

#include "platform/drivers/AsciiFile.h"
#include "platform/drivers/AsciiLineReader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kBlock = 64 * 1024; // what the reader asks of a file at once

// Bytes handed over a socket that gives each read one packet of at most
// `chunk` bytes, written by a thread of its own.
class ChunkedStream {
public:
    ChunkedStream(std::string_view bytes, std::size_t chunk)
    {
        fuzz::require(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, m_ends) == 0, "socketpair");
        m_writer = std::thread([this, bytes, chunk] {
            // Until the reader has had enough: it may stop before the end.
            for (std::size_t at = 0; at < bytes.size(); at += chunk) {
                const std::size_t n = std::min(chunk, bytes.size() - at);
                if (::send(m_ends[1], bytes.data() + at, n, MSG_NOSIGNAL) != ssize_t(n))
                    break;
            }
            ::shutdown(m_ends[1], SHUT_WR);
        });
    }
    ~ChunkedStream()
    {
        ::shutdown(m_ends[0], SHUT_RD);
        m_writer.join();
        ::close(m_ends[0]);
        ::close(m_ends[1]);
    }
    int fd() const { return m_ends[0]; }

private:
    int m_ends[2] = {-1, -1};
    std::thread m_writer;
};

// The file is `first` (ASCII, its line break included), then `bytes`.
void readsTheFile(const std::string &first, std::string_view bytes, int recordSize)
{
    const std::string file = first + std::string(bytes);
    const bool utf8 = ref::validUtf8(bytes);
    std::vector<ref::Record> expected;
    for (std::size_t at = 0; at + 1 < first.size(); at += std::size_t(recordSize))
        expected.push_back({first.substr(at, std::min(std::size_t(recordSize), first.size() - 1 - at)), at > 0});
    const std::vector<ref::Record> rest = ref::records(bytes, std::size_t(recordSize), first.empty());
    expected.insert(expected.end(), rest.begin(), rest.end());

    fuzz::MemoryFile memory(file);
    drv::AsciiFile ascii(recordSize);
    ascii.setName(memory.name());
    fuzz::require(ascii.open(drv::ReadOnly | drv::DenyNone).ok(), "the file opens");
    fuzz::require(ascii.isUtf8() == utf8, "read as UTF-8 exactly when the file is valid UTF-8");
    std::size_t n = 0;
    for (;; ++n) {
        std::string_view record;
        bool continues = false;
        const drv::Result r = ascii.next(record, &continues);
        if (!r) {
            fuzz::require(r.code == drv::NoMoreRecords, "the end is NoMoreRecords");
            break;
        }
        fuzz::require(n < expected.size(), "no more records than the lines make");
        fuzz::require(record == expected[n].text, "a record holds its piece of the line", [&] {
            return "record " + std::to_string(n) + ": " + fuzz::shown(record) + " expected "
                + fuzz::shown(expected[n].text);
        });
        fuzz::require(continues == expected[n].continues,
                      "a record carries on the line before exactly when it is long");
    }
    fuzz::require(n == expected.size(), "every line is delivered",
                  [&] { return std::to_string(n) + " records of " + std::to_string(expected.size()); });
    fuzz::require(ascii.bytesRead() == static_cast<long long>(file.size()), "every byte is read");

    // Again from the start, padded.
    fuzz::require(ascii.set().ok(), "set");
    std::string padded(std::size_t(recordSize), 'x');
    for (const ref::Record &record : expected) {
        fuzz::require(ascii.next(padded.data()).ok(), "the padded record is there");
        const std::string want = record.text + std::string(std::size_t(recordSize) - record.text.size(), ' ');
        fuzz::require(padded == want, "a padded record is its piece and blanks", [&] { return fuzz::shown(padded); });
    }
    fuzz::require(ascii.next(padded.data()).code == drv::NoMoreRecords, "the padded records end with the lines");
}

void readsTheStream(std::string_view bytes, std::size_t chunk)
{
    const std::vector<ref::Line> lines = ref::lines(bytes);
    {
        ChunkedStream stream(bytes, chunk);
        drv::AsciiLineReader reader;
        reader.start(stream.fd());
        std::string line;
        int error = 0;
        for (const ref::Line &want : lines) {
            fuzz::require(reader.nextLine(line, error), "a line of the stream is there");
            fuzz::require(line == want.bytes, "a line of the stream is its bytes",
                          [&] { return fuzz::shown(line) + " expected " + fuzz::shown(want.bytes); });
            fuzz::require(reader.consumed() == static_cast<long long>(want.end), "taken up to its line break",
                          [&] { return std::to_string(reader.consumed()) + " expected " + std::to_string(want.end); });
        }
        fuzz::require(!reader.nextLine(line, error) && error == 0, "the stream ends with its lines");
        fuzz::require(reader.consumed() == static_cast<long long>(bytes.size()), "every byte of the stream is taken");
    }
    ChunkedStream stream(bytes, chunk);
    int error = 0;
    fuzz::require(drv::isUtf8File(stream.fd(), error) == ref::validUtf8(bytes) && error == 0,
                  "UTF-8 in pieces exactly when UTF-8 at once");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    static constexpr int sizes[16] = {255, 255, 255, 255, 255, 255, 255, 255, 1, 2, 3, 4, 7, 64, 254, 256};
    const bool acrossBlocks = data[0] & 0x80;
    // A long first line in small records would be many thousands of them.
    const int recordSize = acrossBlocks ? 254 + (data[0] & 3) : sizes[data[0] & 0x0F];
    // At most a few hundred pieces: each is a system call on both sides.
    const std::size_t chunk = std::max<std::size_t>(1 + data[1] % 64, size / 256);
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 2, size - 2);

    // Across the first block's end: a long first line, then the bytes,
    // starting chunk bytes before the end.
    std::string first;
    if (acrossBlocks) {
        first.assign(kBlock - chunk - 1, 'a');
        first += '\n';
    }
    readsTheFile(first, bytes, recordSize);
    readsTheStream(bytes, chunk);
    return 0;
}
