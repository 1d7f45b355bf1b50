/*
 * Keeps two copies of a form's record: a snapshot of the primary file's buffer, compared later to
 * detect changes, and a history record from which single fields can be brought back. Primary must
 * be set before the snapshot is taken or compared.
 */
#include "platform/framework/windows/WindowForm.h"

#include "platform/framework/files/FieldRef.h"

#include <QObject>

#include <cstring>

namespace fw {

WindowForm::WindowForm(QObject &keyFilter) : m_keyFilter(keyFilter) { }

void WindowForm::AddUpdateFile(FileManager &file)
{
    m_updateFile = &file;
}

void WindowForm::AddHistoryFile(void *historyRecord, const void *record, int size)
{
    m_history = historyRecord;
    m_historyOf = record;
    m_historySize = size;
}

void WindowForm::AddHistoryField(QWidget *control, int fieldNumber)
{
    m_historyFields.emplace_back(control, fieldNumber);
    if (control)
        control->installEventFilter(&m_keyFilter);
}

FileManager &WindowForm::updateFile() const
{
    return m_updateFile ? *m_updateFile : Primary->Me();
}

void WindowForm::keepRecord()
{
    m_saved = Primary->Me().saveBuffer();
}

bool WindowForm::recordChanged() const
{
    return !Primary->Me().equalBuffer(m_saved);
}

void WindowForm::keepHistory()
{
    // Neither buffer is owned: both must stay valid and hold at least m_historySize bytes.
    if (m_history && m_historyOf)
        std::memcpy(m_history, m_historyOf, std::size_t(m_historySize));
}

bool WindowForm::restoreHistory(const QWidget *control)
{
    if (!control || !m_history || !Primary)
        return false;
    for (const auto &[item, number] : m_historyFields) {
        if (item != control)
            continue;
        const drv::TableDef &table = Primary->Me().Table();
        // The same table and field number are resolved against both buffers, so the one size from
        // the definition fits source and destination. Only the record changes; the control has to
        // be displayed again to show it.
        const FieldRef from = whatField(m_history, table, number);
        const FieldRef to = whatField(const_cast<void *>(m_historyOf), table, number);
        if (!from || !to)
            return false;
        std::memcpy(to.data(), from.data(), std::size_t(from.def()->size));
        return true;
    }
    return false;
}

} // namespace fw
