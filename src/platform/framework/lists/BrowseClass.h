#pragma once

#include "platform/framework/files/Picture.h"
#include "platform/framework/files/ViewManager.h"
#include "platform/framework/lists/BrowseModel.h"
#include "platform/framework/lists/BrowseView.h"
#include "platform/framework/lists/LocatorClass.h"
#include "platform/framework/lists/PopupClass.h"
#include "platform/framework/lists/StepClass.h"
#include "platform/framework/lists/TableReread.h"
#include "platform/framework/messages/Severity.h"
#include "platform/framework/windows/ToolbarClass.h"
#include "platform/framework/windows/WindowComponent.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;

namespace fw {

class BrowseEIPManager;
class BrowseFollower;
class BrowseScroller;
class KeyOrder;
class WindowManager;

// What a key or event does to a row edited in place: how the row is
// completed (bits 1, 2, 4), and for the arrow keys whether editing goes on
// in the row above or below, in the same column.
namespace EIPAction {
enum : int {
    Default = 0,
    Always = 1,   // saved without a question
    Never = 2,    // changes dropped
    Prompted = 4, // "Guardar Registro": yes saves, no drops, cancel goes on editing
    Save = 7,     // the bits above
    Remain = 8,
    RetainColumn = 16,
};
}

// The list manager: fills a list control from a view of a table, one sort
// order at a time, each with its ranges, step and locator. A list read page
// by page holds what the control shows and reads on as the user moves; a
// file-loaded list holds every record of the view. The update controls (and
// the popup and keys that stand for them) run the window's update procedure
// on the highlighted record, or, for a list with editors, edit the rows in
// place.
//
// A file-loaded list reads its table in file order and sorts it in memory
// (faster than walking an index), and narrows it by its locator in memory.
//
// Its parts: moving through the view and the thumb (BrowseScroller),
// following the table (BrowseFollower) and editing in the rows
// (BrowseEIPManager). The operations below delegate to them.
//
// Note: Reset(bool) is the window's reset of the component; the view's own
// positioning is ViewManager::Reset().
class BrowseClass : public QObject, public ViewManager, public WindowComponent, public ToolbarTarget {
    Q_OBJECT
public:
    enum class Direction { Forward, Backward };
    // Where a fresh read puts the list: at the first record, or at the
    // highlighted record, which keeps its row when it still can.
    enum class ResetMode { Top, Keep };

    BrowseClass();
    ~BrowseClass() override;

    // The list control, the relation manager of the view's table and the
    // window, which gets the list as a component.
    void Init(BrowseView *list, RelationManager &primary, WindowManager &window);
    void Kill() override;

    // A sort order on a key, with its step for the thumb (none: the thumb
    // only tells the first, middle and last pages apart). Returns its number.
    int AddSortOrder(std::unique_ptr<StepClass> step, int key);
    int AddSortOrder(int key) { return AddSortOrder(nullptr, key); }
    // For the sort order added last.
    void AddRange(int field, std::function<QByteArray()> value);
    void AddLocator(std::unique_ptr<LocatorClass> locator);
    // The next column shows this field (by number in the table), formatted
    // by the column's picture.
    void AddField(int fieldNumber);
    // The same, by the field's place in the record buffer: AddField(&t.PEO.ID).
    void AddField(const void *field) { AddField(fieldNumber(field)); }
    // The number of the table's field at that place of its record buffer; 0 for none.
    int fieldNumber(const void *field) const;
    // The frame's toolbar acts on this list while it has the focus.
    void AddToolbarTarget(ToolbarClass &toolbar);
    // Editing in the rows: the column (from 1) takes the default one-line
    // editor, or none. A list with editors edits its rows in place on insert
    // and change, instead of calling an update procedure.
    void AddEditControl(int column, bool editor = true);
    // The field (by number in the table) and the picture of a column, from 0.
    int columnField(int column) const;
    const Picture &columnPicture(int column) const;
    WindowManager *window() const { return m_window; }

    // Chooses the sort order and reads the list again when it changed, when
    // a range's value changed, or when forced. Overridden to choose by tab.
    virtual bool ResetSort(bool force);
    bool setSort(int order, bool force);
    // The same choice made through the view the list stands on.
    bool setSort(int order) override { return setSort(order, false); }
    void resetQueue(ResetMode mode);
    // The locator's filter changed; narrowing when its text got longer.
    void filterChanged(bool narrowing);
    // Puts a row whose record changed at its place in the key's order (a
    // list holding every record) and returns its index; -1 when the
    // locator's filter no longer shows it.
    int placeRow(int index);
    // The key the held rows are in, when a read of the whole table made
    // elsewhere in that order can stand for the list's own; below -1 when
    // none can (ranges, filters, or a list read page by page).
    int asideKey() const;
    // The held rows become those, read elsewhere in the same order, keeping
    // the highlighted record highlighted.
    void takeRows(std::shared_ptr<HeldRows> &rows);
    // After a write of this list's own: not a change to follow.
    void ownWrite();
    // Read, with no read under way, no procedure it called holding the
    // record buffer and no row being edited: the list may read again.
    bool idle() const;
    // Puts the list at the record that the buffer and the table's position
    // hold (after an insert or change), highlighting it.
    void resetFromFile();

    void scrollOne(Direction direction);
    void scrollPage(Direction direction);
    void scrollEnd(Direction direction);
    // The first record whose key is not below the field's value: the locators' move.
    void locate(int fieldNumber, const QByteArray &value);
    // The thumb dragged to a percentage.
    void takeThumb(int percentile);

    // Reads up to count records in that direction from where the view
    // stands, and puts them after (forward) or before (backward) the rows.
    // A list read page by page then drops rows at the other end so that it
    // holds a page. Returns how many were read. Overridden to act on every fetch.
    virtual int Fetch(Direction direction, int count);
    // The queue record takes its values from the record buffer. Overridden
    // to add values of its own (colours).
    virtual void SetQueueRecord();
    BrowseRow &QueueRecord() { return m_queueRecord; }

    // Component of the window.
    QCoro::Task<Level> TakeEvent(const WindowEvent &event) override;
    void Reset(bool force) override;
    // Builds the popup and takes the update controls' keys; hides the
    // select control when not selecting.
    void setAlerts() override;
    bool takeToolbar(ToolbarAction action) override;

    // Runs the update procedure for the request on the highlighted record
    // and reads the list again.
    virtual QCoro::Task<> Ask(Request request);
    // The highlighted record, read again from its table into the buffer.
    Level updateViewRecord();
    // The buffer takes the highlighted row's record as it was read.
    void updateBuffer();
    // Enables the controls that need a highlighted record only while there is one.
    void updateButtons();

    // The queue.
    BrowseModel &model() { return m_model; }
    int recordsInQueue() const { return m_model.size(); }
    BrowseRow queueRow(int index) const { return m_model.row(index); }
    // After an override changed rows in place.
    void rowsChanged();
    // The highlighted row, from 0; -1 when the list is empty.
    int currentChoice() const;
    void selectRow(int index);
    // The field of the highlighted row's record as text; empty without one.
    QByteArray highlightedText(int fieldNumber) const;

    BrowseView *list() const { return m_list; }
    PopupClass &Popup() { return m_popup; }
    // An entry of the window's own in the popup, after those of the update
    // controls: chosen, it runs the action.
    void addPopupEntry(const QString &text, const QString &name, std::function<void()> action);
    StepClass *currentStep() const;
    LocatorClass *currentLocator() const;
    // Rows of a page: what the control shows.
    int items() const;
    bool selecting() const;

    // Settings, given after Init.
    QAbstractButton *InsertControl = nullptr;
    QAbstractButton *ChangeControl = nullptr;
    QAbstractButton *DeleteControl = nullptr;
    QAbstractButton *ViewControl = nullptr;
    QAbstractButton *PrintControl = nullptr;
    QAbstractButton *QueryControl = nullptr;
    QAbstractButton *SelectControl = nullptr;
    QAbstractButton *ToolControl = nullptr;
    bool HideSelect = false;
    bool FileLoaded = false;
    // Editing in the rows (EIPAction bits); the framework's defaults.
    int ArrowAction = EIPAction::Always;
    int EnterAction = EIPAction::Always;
    int TabAction = EIPAction::Prompted;
    int FocusLossAction = EIPAction::Always;
    int DeleteAction = EIPAction::Prompted;
    // The list follows its table: it looks about this often whether another
    // thread or program has written to it, and reads again when one has,
    // keeping the highlighted record and the filter, and never while a row
    // is edited. (A look asks the file one number; a list that holds its
    // whole table reads it on a thread of its own.)
    bool FollowChanges = false;
    int FollowIntervalMs = 50;
    int AskProcedure = 0; // update procedure number, for the window's Run
    int PrintProcedure = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Reads on from the page as the list reads it: its fill, the ends of its
    // page, the flag that keeps the reads from counting as the user's moves.
    friend class BrowseScroller;

    struct SortInfo {
        std::unique_ptr<StepClass> step;
        std::unique_ptr<LocatorClass> locator;
        std::vector<std::function<QByteArray()>> ranges;
        std::vector<int> rangeFields;
        std::vector<QByteArray> lastRangeValues;
    };
    enum class Anchor { Top, Bottom, Record, Buffer };

    SortInfo *sortInfo();
    const SortInfo *sortInfo() const;
    bool rangesChanged();
    void applyMode();
    void fill(Anchor anchor, drv::RecordPosition position, const QByteArray &image, int row);
    bool positionAt(drv::RecordPosition position, const QByteArray &image);
    void positionBeforeFirst();
    void positionAfterLast();
    void finishFill(int highlight);
    // The key's fields at their lowest, the ranged ones at their values, and
    // the field (unless 0) at the value: a search from here stays inside the ranges.
    void primeKey(int fieldNumber, const QByteArray &value);
    void locateInQueue(int fieldNumber, const QByteArray &value);
    void buildPopup();
    void takeSelect();
    QCoro::Task<> print();
    void resetFromAsk(Request request, Response response);
    bool takeKey(QKeyEvent *event);
    void highlightChanged();
    void loadAll();
    // The count of records and of rewrites of the table, as its file tells them now.
    bool readBasis(ReadBasis &basis);
    // The rows the locator's text lets through, matched in memory; empty when it narrows nothing.
    BrowseModel::Predicate locatorFilter() const;
    void askInPlace(Request request);

    QPointer<BrowseView> m_list;
    WindowManager *m_window = nullptr;
    BrowseModel m_model;
    BrowseRow m_queueRecord;
    std::vector<int> m_fields;
    std::vector<Picture> m_pictures; // of the columns, as the fields are added
    std::vector<SortInfo> m_sorts;
    PopupClass m_popup;
    struct PopupEntry {
        QString text;
        QString name;
        std::function<void()> action;
    };
    std::vector<PopupEntry> m_ownEntries;
    bool m_alertsSet = false;
    bool m_filled = false;
    bool m_filling = false;
    bool m_resizePending = false;      // a re-read for the new page size waits in the window's queue
    bool m_atTop = true;               // the page holds the view's first record
    bool m_atBottom = true;            // the page holds the view's last record
    bool m_calling = false;            // a procedure this list called holds the buffer
    int m_clickedColumn = -1;          // of the double-click that asked for a change
    std::unique_ptr<KeyOrder> m_order; // the order the held rows are in, when sorted here
    std::unique_ptr<BrowseScroller> m_scroller;
    std::unique_ptr<BrowseFollower> m_follower; // once the window opened, for a list that follows its table
    std::unique_ptr<BrowseEIPManager> m_eip;
};

} // namespace fw
