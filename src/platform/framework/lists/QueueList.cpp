/*
 * Fills a list view from a queue reached only through two callbacks, one for the count and one for
 * an entry's values. Init connects view and model, reads once and then joins the window; a forced
 * Reset reads again. Each read replaces all the model's rows.
 */
#include "platform/framework/lists/QueueList.h"

#include "platform/framework/files/Picture.h"
#include "platform/framework/windows/WindowManager.h"

#include <algorithm>

namespace fw {

void QueueList::Init(BrowseView *list, WindowManager &window, Count count, Values values)
{
    m_list = list;
    m_count = std::move(count);
    m_values = std::move(values);
    // The columns must be set before read(), which sizes and formats each row by them.
    m_model.setColumns(list->format().columns());
    list->setModel(&m_model);
    list->applyFormat();
    read();
    window.AddItem(*this);
}

void QueueList::Kill()
{
    if (m_list)
        m_list->setModel(nullptr);
    m_list = nullptr;
}

void QueueList::Reset(bool force)
{
    if (force)
        read();
}

void QueueList::read()
{
    if (!m_list)
        return;
    // Taken before the rows are replaced. It is a place, not an identity: with entry 3 highlighted
    // and one inserted above it, row 3 is highlighted afterwards.
    const int kept = choice();
    const std::vector<ListColumn> &columns = m_model.columns();
    std::vector<BrowseRow> rows;
    const std::size_t n = m_count ? m_count() : 0;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        BrowseRow row;
        row.values = m_values(i);
        // Missing values become empty and surplus ones are dropped, so the loop below can index by
        // column.
        row.values.resize(columns.size());
        for (std::size_t c = 0; c < columns.size(); ++c)
            row.values[c] = Picture(columns[c].picture).format(row.values[c]);
        rows.push_back(std::move(row));
    }
    m_model.clear();
    m_model.append(std::move(rows));
    select(kept);
}

int QueueList::choice() const
{
    if (!m_list || !m_list->selectionModel())
        return 0;
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void QueueList::select(int choice)
{
    if (!m_list || !m_list->selectionModel())
        return;
    // Also reached from read() when the queue has shrunk: a kept 5 with 3 rows left clears the
    // highlight.
    if (choice < 1 || choice > m_model.size()) {
        m_list->selectionModel()->clear();
        return;
    }
    const QModelIndex i = m_model.index(choice - 1, 0);
    m_list->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(i);
}

} // namespace fw
