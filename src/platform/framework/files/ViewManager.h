#pragma once

#include "platform/framework/files/RelationManager.h"
#include "platform/framework/messages/Severity.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace fw {

// Reads a table in the order of a key, limited by ranges on key fields and
// by filters, into the table's record buffer. Lists and reports stand on it.
class ViewManager {
public:
    ViewManager() = default;
    virtual ~ViewManager();
    ViewManager(const ViewManager &) = delete;
    ViewManager &operator=(const ViewManager &) = delete;

    void Init(RelationManager &primary);
    virtual void Kill();

    // Returns the number of the new sort order, from 1; key -1 is file order.
    int AddSortOrder(int key);
    // Limits the current sort order to records whose field (number, from 1)
    // equals the value, read again at every reset.
    void AddRange(int field, std::function<QByteArray()> value);
    // A named condition on the buffer; an empty predicate removes it.
    void setFilter(const QString &name, std::function<bool()> predicate);
    // Returns true when the order changed.
    virtual bool setSort(int order);
    int currentSort() const { return m_sort; }
    int currentKey() const;

    Level open();
    void close();
    // Before the first record of the view.
    void Reset();
    // At a record: next() reads it first. When the record is gone, at the
    // buffer's key values instead, and false.
    bool Reset(drv::RecordPosition position);
    // At the first record whose key values are not below the buffer's.
    void resetFromBuffer();
    // After the last record: previous() reads it first.
    void resetToEnd();
    Level next();
    Level previous();
    // True when the buffer's record is inside the ranges and passes the filters.
    bool validateRecord() const;
    bool hasFilters() const { return !m_filters.empty(); }
    drv::RecordPosition position() const;

    RelationManager &Primary() const { return *m_primary; }
    FileManager &file() const { return m_primary->Me(); }

private:
    struct Range {
        int field;
        std::function<QByteArray()> value;
    };
    struct SortOrder {
        int key;
        std::vector<Range> ranges;
    };
    const SortOrder *sort() const;
    bool inRange() const;
    bool passesFilters() const;
    void primeRangeFields(bool highest);
    Level step(bool forward);

    RelationManager *m_primary = nullptr;
    std::vector<SortOrder> m_orders;
    std::map<QString, std::function<bool()>> m_filters;
    int m_sort = 1;
    bool m_opened = false;
};

} // namespace fw
