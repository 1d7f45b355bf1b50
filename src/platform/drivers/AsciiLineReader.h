#pragma once

#include <string>
#include <vector>

namespace drv {

// Cuts the bytes of an open file into lines, reading it in blocks. CR LF, LF
// and a lone CR each end a line (the terminator is not part of it); bytes
// after the last terminator make a last line. Lines have no length limit.
class AsciiLineReader {
public:
    AsciiLineReader();

    void start(int fd, long long offset = 0); // reads fd from its current offset, which is `offset`
    // False at the end of the file, or on a read error (then error is errno).
    bool nextLine(std::string &line, int &error);
    // Bytes of the file taken so far, line ends included.
    long long consumed() const { return m_base + static_cast<long long>(m_pos); }

private:
    bool fill(int &error);

    int m_fd = -1;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    long long m_base = 0; // offset in the file of the buffer's first byte
};

// Whether the whole file, read from its start, is valid UTF-8 (a byte-order
// mark included). Leaves the offset at the end. False with error set when
// it cannot be read.
bool isUtf8File(int fd, int &error);

} // namespace drv
