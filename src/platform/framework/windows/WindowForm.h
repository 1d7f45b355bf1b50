#pragma once

#include "platform/framework/files/FileManager.h"
#include "platform/framework/files/RelationManager.h"

#include <QByteArray>
#include <QFlags>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

class QObject;

namespace fw {

// What a form does when it is cancelled with changes.
enum CancelActionFlag : int {
    CancelClose = 0, // close without a question
    CancelSave = 1,  // offer to save (question 38 when CancelQuery is set too)
    CancelQuery = 2, // confirm the loss of changes (question 10)
};
Q_DECLARE_FLAGS(CancelActions, CancelActionFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(CancelActions)

// What a form does after one successful insert.
enum AfterInsert : int {
    InsertReturn = 0, // back to the caller
    InsertQuery = 1,  // ask whether to add another (question 3)
};

// The form part of a window: the settings that make a window a form, which
// writes its record through the primary relation on OK, and the records it
// keeps meanwhile: the record as it opened, to tell whether a cancel loses
// changes, and the history of the record last confirmed on the thread. The
// window manager takes the form's events and asks its questions.
class WindowForm {
public:
    WindowForm(const WindowForm &) = delete;
    WindowForm &operator=(const WindowForm &) = delete;

    RelationManager *Primary = nullptr;
    QWidget *OkControl = nullptr;
    CancelActions CancelAction = CancelQuery;
    AfterInsert InsertAction = InsertReturn;
    bool DeleteConfirm = true;
    int HistoryKey = int(Qt::CTRL) | int(Qt::Key_H);

    // An insert goes to this file; without one, to the primary relation's own.
    void AddUpdateFile(FileManager &file);
    // The record is copied to the history record whenever the form is
    // confirmed; HistoryKey in a history field brings that field back.
    void AddHistoryFile(void *historyRecord, const void *record, int size);
    void AddHistoryField(QWidget *control, int fieldNumber);

protected:
    // The history key is heard by keyFilter, installed on every history field.
    explicit WindowForm(QObject &keyFilter);
    ~WindowForm() = default;

    FileManager &updateFile() const;
    // The record as it stands now is what a cancel compares with.
    void keepRecord();
    bool recordChanged() const;
    // The record being confirmed becomes the history.
    void keepHistory();
    // The history's value of the control's field back into the record; false
    // when the control is no history field or there is no history.
    bool restoreHistory(const QWidget *control);

private:
    QObject &m_keyFilter;
    FileManager *m_updateFile = nullptr;
    void *m_history = nullptr;
    const void *m_historyOf = nullptr;
    int m_historySize = 0;
    std::vector<std::pair<QPointer<QWidget>, int>> m_historyFields;
    QByteArray m_saved;
};

} // namespace fw
