/*
 * Wires a browse to its list control, window and view, and collects the sort orders and column
 * fields that later reads and painting use. Init comes first, as it sets up the view and the
 * model's columns, from which AddField takes its pictures. Ranges and locators go to the sort
 * order added last, so each AddSortOrder is followed by its own. Kill undoes the connections
 * before it ends the view and drops the orders.
 */
#include "platform/framework/lists/BrowseClass.h"

#include "platform/framework/files/FieldRef.h"
#include "platform/framework/lists/BrowseEIPManager.h"
#include "platform/framework/lists/BrowseFollower.h"
#include "platform/framework/lists/BrowseScroller.h"
#include "platform/framework/lists/BrowseView.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/Cp1252.h"

// What a procedure gives its list before the window opens: the control, the
// sort orders with their ranges, steps and locators, the columns' fields,
// the editors of the rows; and its end with the window.
namespace fw {

void BrowseClass::Init(BrowseView *list, RelationManager &primary, WindowManager &window)
{
    ViewManager::Init(primary);
    m_list = list;
    m_window = &window;
    m_model.setColumns(list->format().columns());
    m_model.setRecordSize(file().Table().recordSize);
    // The texts of a cell are made when the cell is shown.
    m_model.setFormatter([this](const char *record, int column) -> QString {
        // A column that no AddField call has reached yet shows as empty.
        if (column < 0 || std::size_t(column) >= m_fields.size())
            return {};
        const FieldRef f = whatField(const_cast<char *>(record), file().Table(), m_fields[std::size_t(column)]);
        if (!f)
            return {};
        QString text = m_pictures[std::size_t(column)].format(cp1252::toQString(f.text()));
        // Padding at the end of a field would shift right-aligned text away from its edge.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    });
    list->setModel(&m_model);
    // Has to follow setModel: without a model applyFormat leaves the column widths alone.
    list->applyFormat();
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    // setModel gives the view a new selection model, so this connection can only be made after it.
    // Row changes during a fill are passing states and are not reported.
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_filling)
            highlightChanged();
    });
    // The list is read again in the window's own turn: while the window waits
    // for a procedure it called, that procedure owns the record buffer.
    connect(list, &BrowseView::pageSizeChanged, this, [this] {
        // The pending flag folds several resizes into one posted event, and a list that has not
        // been filled yet has nothing to read again.
        if (m_filled && !FileLoaded && !m_resizePending && m_window) {
            m_resizePending = true;
            m_window->post(Event::Sized, m_list);
        }
    });
    m_scroller->attach(list->thumbBar());
    window.AddItem(*this);
}

void BrowseClass::Kill()
{
    // The follower and the row editors are stopped first, while the list and the sort orders are
    // still there.
    if (m_follower)
        m_follower->stop();
    if (m_eip)
        m_eip->Kill();
    if (m_list) {
        m_list->removeEventFilter(this);
        m_list->viewport()->removeEventFilter(this);
        disconnect(m_list, nullptr, this, nullptr);
        m_scroller->detach(m_list->thumbBar());
        // The selection model is a sender of its own, so disconnecting the list does not cover it.
        if (m_list->selectionModel())
            disconnect(m_list->selectionModel(), nullptr, this, nullptr);
    }
    ViewManager::Kill();
    m_popup.Kill();
    m_sorts.clear();
    m_filled = false;
}

int BrowseClass::AddSortOrder(std::unique_ptr<StepClass> step, int key)
{
    const int n = ViewManager::AddSortOrder(key);
    // Order numbers start at 1 and index m_sorts less one: the first order is number 1 in slot 0.
    // Resizing to n keeps the slots in step with the view's own orders.
    m_sorts.resize(std::size_t(n));
    m_sorts[std::size_t(n - 1)].step = std::move(step);
    return n;
}

void BrowseClass::AddRange(int field, std::function<QByteArray()> value)
{
    if (m_sorts.empty())
        return;
    // The view gets the function before it is moved into m_sorts; the other way round it would be
    // handed an empty one. rangeFields is what the scroller's stepField() skips.
    ViewManager::AddRange(field, value);
    m_sorts.back().ranges.push_back(std::move(value));
    m_sorts.back().rangeFields.push_back(field);
}

void BrowseClass::AddLocator(std::unique_ptr<LocatorClass> locator)
{
    if (m_sorts.empty() || !locator)
        return;
    // The locator learns its browse before the sort order takes ownership of it.
    locator->setBrowse(this);
    m_sorts.back().locator = std::move(locator);
}

void BrowseClass::AddField(int fieldNumber)
{
    const std::vector<ListColumn> &columns = m_model.columns();
    // Calls are matched to columns by their order: the third call fills column 2. Fields beyond
    // the format's columns get an empty picture, which keeps m_fields and m_pictures equally long.
    const std::size_t column = m_fields.size();
    m_pictures.emplace_back(column < columns.size() ? columns[column].picture : QString());
    m_fields.push_back(fieldNumber);
}

int BrowseClass::columnField(int column) const
{
    return column >= 0 && std::size_t(column) < m_fields.size() ? m_fields[std::size_t(column)] : 0;
}

const Picture &BrowseClass::columnPicture(int column) const
{
    // Static, because a reference to it is returned for columns out of range.
    static const Picture none;
    return column >= 0 && std::size_t(column) < m_pictures.size() ? m_pictures[std::size_t(column)] : none;
}

void BrowseClass::AddEditControl(int column, bool editor)
{
    if (!m_eip)
        m_eip = std::make_unique<BrowseEIPManager>(*this);
    // Callers count columns from 1, the edit manager from 0. The manager is made at the first
    // call, so a list without edit controls has none from here.
    m_eip->setEditor(column - 1, editor);
}

int BrowseClass::fieldNumber(const void *field) const
{
    return file().fieldNumber(field);
}

} // namespace fw
