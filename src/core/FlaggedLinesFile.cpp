/*
 * Collects lines in memory and hands them to a QSaveFile in blocks of about 64 KB, so the target
 * path changes only when commit succeeds. The first failure stays in m_error: from then on add
 * ignores lines and commit returns false.
 */
#include "core/FlaggedLinesFile.h"

#include "platform/runtime/Cp1252.h"

namespace core {

namespace {

constexpr std::size_t kFlushBytes = 64 * 1024;

} // namespace

FlaggedLinesFile::FlaggedLinesFile(const QString &path, const QString &title) : m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_error = m_file.errorString();
        return;
    }
    m_buffer = title.toStdString();
    m_buffer += '\n';
}

void FlaggedLinesFile::add(const std::string &why, std::string_view text)
{
    if (!m_error.isEmpty())
        return;
    m_buffer += why;
    // Line ends and other control characters would make a mess of a plain text file.
    std::string shown(text);
    for (char &c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    cp1252::appendUtf8(m_buffer, shown.data(), shown.size());
    m_buffer += '\n';
    if (m_buffer.size() >= kFlushBytes)
        flush();
}

bool FlaggedLinesFile::commit()
{
    if (!m_error.isEmpty())
        return false;
    flush();
    // The order matters: a block that failed in flush must keep the file from replacing the
    // earlier one.
    if (m_error.isEmpty() && !m_file.commit())
        m_error = m_file.errorString();
    return m_error.isEmpty();
}

void FlaggedLinesFile::cancel()
{
    if (m_file.isOpen())
        m_file.cancelWriting();
}

void FlaggedLinesFile::flush()
{
    if (!m_buffer.empty() && m_file.write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size()))
        m_error = m_file.errorString();
    // Cleared after a failed write as well, since the error already rules out keeping the file.
    m_buffer.clear();
}

} // namespace core
