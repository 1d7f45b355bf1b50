#pragma once

#include "platform/drivers/DriverTypes.h"
#include "platform/framework/messages/Severity.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace fw {

class BrowseClass;
class BrowseEIPDelegate;

// Editing in the rows of a list: the editors open on one row, the keys move
// between them and complete the row, and the row is written through the
// list's table manager, whose checks and messages apply.
//
// A new row is primed by the table manager (numbered and added at once) and
// inserted below the highlighted row; leaving it unsaved deletes the primed
// record again. A changed row is written only when the stored record is
// still the one the list read: one that another window or program changed
// or deleted meanwhile is refused with the manager's message, and the list
// reads again.
class BrowseEIPManager : public QObject {
    Q_OBJECT
public:
    explicit BrowseEIPManager(BrowseClass &browse);
    ~BrowseEIPManager() override;

    // The column (from 0) takes an editor, or none.
    void setEditor(int column, bool editor);
    bool active() const { return m_row >= 0; }
    // The row edited, or -1.
    int row() const { return m_row; }
    int column() const { return m_column; }
    QLineEdit *editor(int column) const;

    // Primes a new record and edits it in a new row below the highlighted one.
    void insert();
    // Edits the highlighted row, at the column when it takes an editor, else
    // at the first that does.
    void change(int column = -1);
    // Deletes the highlighted record (with the question only when the list's
    // delete action asks for it).
    void deleteRow();
    // Completes the row as when the focus leaves the list. False when the
    // row stays open (its save failed, or the user chose to go on editing).
    bool finish();
    // The list goes: a new row not saved leaves no record behind.
    void Kill();

    // From the editors.
    bool takeKey(QWidget *editor, QKeyEvent *event);
    void focusLeft();

protected:
    // Clicks on the list while a row is edited.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Saved { Written, Conflict, Failed };
    void open(int row, int column);
    void close();
    bool changed() const;
    // Completes the row by an action's save bits; true when editing ended.
    bool complete(int action);
    bool saveAndEnd();
    Saved save();
    void discard();
    // Closes the editors unsaved; a new row goes again with its primed
    // record. True when it went.
    bool closeUnsaved();
    Saved refuse(int code, MessageId message);
    // The row closes unsaved and the list shows the table as it is now.
    Saved readAgain();
    void moveTo(int column);
    void arrow(int step);
    void checkFocus();
    bool ownsFocus(const QWidget *w) const;
    bool takesEditor(int column) const;
    int firstEditable() const;
    int nextEditable(int from, int step) const;

    BrowseClass &m_browse;
    BrowseEIPDelegate *m_delegate = nullptr;
    std::vector<bool> m_editable; // per column
    int m_row = -1;
    int m_column = -1;
    bool m_new = false;
    bool m_busy = false; // completing: focus changes and keys meanwhile are the manager's own
    drv::RecordPosition m_position = 0;
    QByteArray m_original; // the record as the list read it, or as primed
    std::vector<QString> m_startTexts;
};

} // namespace fw
