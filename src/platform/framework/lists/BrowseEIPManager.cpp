/*
 * Edits one row of a list at a time inside the list, from opening its editors to writing the
 * record or dropping the changes. insert and change remember the record image and position and
 * call open; keys, clicks and focus changes then lead to complete, which saves, discards or asks
 * according to the action bits. save builds the new image from the editors, writes it only over an
 * unchanged record and puts the result in the model. m_row names the edited row and is -1 when
 * there is none, while m_busy keeps events that arrive during a completion from starting another.
 * Since completing can move, remove or re-read rows, code that goes on afterwards finds its row
 * again by record position.
 */
#include "platform/framework/lists/BrowseEIPManager.h"

#include "platform/framework/files/FieldRef.h"
#include "platform/framework/lists/BrowseClass.h"
#include "platform/framework/lists/BrowseEIPDelegate.h"
#include "platform/framework/lists/BrowseView.h"
#include "platform/framework/messages/MessageIds.h"
#include "platform/framework/windows/FrameRegistry.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/MessageBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

namespace fw {

namespace {

// The first character of the text that a record cannot hold, or nothing.
QString unstorable(const QString &text)
{
    // Going by whole code points keeps a character outside the basic plane in one piece, where
    // UTF-16 units would split it. A character is storable when it comes back unchanged from code
    // page 1252.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (cp1252::toQString(cp1252::fromQString(one)) != one)
            return one;
    }
    return {};
}

} // namespace

BrowseEIPManager::BrowseEIPManager(BrowseClass &browse) : m_browse(browse)
{
    // The list's present delegate is handed over before it is replaced, so that it goes on
    // painting the cells. The filter sits on the viewport because that is where a view receives
    // its mouse clicks.
    BrowseView *list = browse.list();
    if (!list)
        return;
    m_delegate = new BrowseEIPDelegate(*this, list->itemDelegate(), list);
    list->setItemDelegate(m_delegate);
    list->viewport()->installEventFilter(this);
}

BrowseEIPManager::~BrowseEIPManager() = default;

void BrowseEIPManager::setEditor(int column, bool editor)
{
    if (column < 0)
        return;
    // The vector grows only as far as needed: column 2 on an empty one makes three entries, with 0
    // and 1 left without an editor.
    if (m_editable.size() <= std::size_t(column))
        m_editable.resize(std::size_t(column) + 1, false);
    m_editable[std::size_t(column)] = editor;
}

QLineEdit *BrowseEIPManager::editor(int column) const
{
    BrowseView *list = m_browse.list();
    if (!list || m_row < 0 || column < 0)
        return nullptr;
    // The entry is looked up in the view each time instead of being kept, so a closed editor
    // simply gives null, as does a column without one.
    return qobject_cast<QLineEdit *>(list->indexWidget(m_browse.model().index(m_row, column)));
}

bool BrowseEIPManager::takesEditor(int column) const
{
    return column >= 0 && column < int(m_editable.size()) && m_editable[std::size_t(column)];
}

int BrowseEIPManager::nextEditable(int from, int step) const
{
    // The starting column is not considered itself. With editors in columns 1 and 3, going forward
    // from 1 gives 3, and from 3 gives -1. Columns the model does not have are passed over.
    for (int c = from + step; c >= 0 && c < int(m_editable.size()); c += step) {
        if (takesEditor(c) && c < m_browse.model().columnCount())
            return c;
    }
    return -1;
}

int BrowseEIPManager::firstEditable() const
{
    // Starting from -1 makes column 0 the first one looked at.
    return nextEditable(-1, 1);
}

bool BrowseEIPManager::ownsFocus(const QWidget *w) const
{
    for (int c = 0; w && c < int(m_editable.size()); ++c) {
        const QLineEdit *e = editor(c);
        if (e && (w == e || e->isAncestorOf(w)))
            return true;
    }
    return false;
}

// --- Opening and closing the editors -------------------------------------------

void BrowseEIPManager::open(int row, int column)
{
    BrowseView *list = m_browse.list();
    BrowseModel &model = m_browse.model();
    m_browse.selectRow(row);
    m_row = row;
    model.setEditing(row, m_editable);
    // These texts come from the same role that fills the entries, so changed() can compare the two
    // directly. Columns without an editor keep an empty text that is not compared.
    m_startTexts.assign(std::size_t(model.columnCount()), QString());
    for (int c = 0; c < model.columnCount(); ++c) {
        if (!takesEditor(c))
            continue;
        const QModelIndex index = model.index(row, c);
        list->openPersistentEditor(index);
        m_startTexts[std::size_t(c)] = index.data(Qt::EditRole).toString();
    }
    // A column of -1, when no cell takes an editor, scrolls to the first cell; moveTo then does
    // nothing.
    list->scrollTo(model.index(row, std::max(column, 0)));
    moveTo(column);
    m_browse.updateButtons();
}

void BrowseEIPManager::close()
{
    if (m_row < 0)
        return;
    BrowseView *list = m_browse.list();
    BrowseModel &model = m_browse.model();
    // Asked before m_row is cleared: afterwards editor() finds nothing and the answer would be no.
    const bool hadFocus = ownsFocus(QApplication::focusWidget());
    const int row = m_row;
    m_row = -1;
    m_column = -1;
    m_new = false;
    for (int c = 0; c < int(m_editable.size()) && row < model.size(); ++c) {
        if (takesEditor(c))
            list->closePersistentEditor(model.index(row, c));
    }
    model.setEditing(-1, {});
    // The list takes the focus back only from its own editors or when nobody has it; a control the
    // user moved to keeps it.
    if (hadFocus || !QApplication::focusWidget())
        list->setFocus(Qt::OtherFocusReason);
}

// Only the editor with the focus shows its text selected: Qt selects the
// text of every editor it opens.
void BrowseEIPManager::moveTo(int column)
{
    QLineEdit *e = editor(column);
    if (!e)
        return;
    m_column = column;
    for (int c = 0; c < int(m_editable.size()); ++c) {
        if (QLineEdit *other = editor(c); other && other != e)
            other->deselect();
    }
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
}

bool BrowseEIPManager::changed() const
{
    // A new row counts as changed even when nothing was typed, so a prompted completion asks about
    // it instead of just closing.
    if (m_new)
        return true;
    for (int c = 0; c < int(m_startTexts.size()); ++c) {
        const QLineEdit *e = editor(c);
        if (e && e->text() != m_startTexts[std::size_t(c)])
            return true;
    }
    return false;
}

// --- The actions ---------------------------------------------------------------

void BrowseEIPManager::insert()
{
    // A row still being edited must end first; when it cannot, it stays open and the request is
    // dropped.
    if (active() && !finish())
        return;
    FileManager &file = m_browse.file();
    if (file.primeRecord() != Benign)
        return;
    m_browse.ownWrite();
    BrowseRow r;
    r.position = file.position();
    r.record = file.saveBuffer();
    const int highlighted = m_browse.currentChoice();
    // The new row goes below the highlighted one: with row 4 highlighted it becomes row 5, and in
    // an empty list row 0.
    const int at = highlighted < 0 ? 0 : highlighted + 1;
    m_browse.model().insertAt(at, r);
    m_new = true;
    // The primed image is the base that save() fills in, so fields without an editor keep their
    // primed values.
    m_original = r.record;
    m_position = r.position;
    open(at, firstEditable());
}

void BrowseEIPManager::change(int column)
{
    if (active() && !finish())
        return;
    const int row = m_browse.currentChoice();
    if (row < 0)
        return;
    // A column that takes no editor, -1 included, gives way to the first that does; without any,
    // nothing opens.
    const int at = takesEditor(column) ? column : firstEditable();
    if (at < 0)
        return;
    m_new = false;
    // The record as the list read it, not as the table has it now: save() compares the two to
    // detect a change made elsewhere.
    m_original = m_browse.model().record(row);
    m_position = m_browse.model().position(row);
    open(row, at);
}

void BrowseEIPManager::deleteRow()
{
    if (active() && !finish())
        return;
    const int row = m_browse.currentChoice();
    if (row < 0)
        return;
    // Gone already: the list shows the table as it is.
    if (m_browse.updateViewRecord() != Benign) {
        m_browse.resetQueue(BrowseClass::ResetMode::Keep);
        return;
    }
    // Only the low three bits count. Always with Remain is 9, and 9 & 7 is 1, so nothing is asked;
    // Prompted, Never and Default all ask.
    const bool ask = (m_browse.DeleteAction & EIPAction::Save) != EIPAction::Always;
    if (m_browse.Primary().deleteRecord(ask) != Benign)
        return;
    m_browse.ownWrite();
    m_browse.model().removeAt(row);
    // The row that moved up into the gap is highlighted. After deleting row 9 of ten, nine remain
    // and min(9, 8) gives row 8; an emptied list gives -1.
    m_browse.selectRow(std::min(row, m_browse.model().size() - 1));
}

bool BrowseEIPManager::finish()
{
    if (!active())
        return true;
    // A completion is already under way, perhaps waiting at its question, so the caller is told
    // the row has not ended.
    if (m_busy)
        return false;
    return complete(m_browse.FocusLossAction);
}

void BrowseEIPManager::Kill()
{
    // Closing down drops unsaved edits without a question and takes back a primed record that was
    // never saved.
    if (active())
        closeUnsaved();
}

// --- Completing the row --------------------------------------------------------

bool BrowseEIPManager::complete(int action)
{
    // The question and the closing of editors both move the focus; while this is set, focus, key
    // and mouse handling leave the row alone. The earlier value returns on every way out.
    const QScopedValueRollback busy(m_busy, true);
    bool ended = true;
    // Remain and RetainColumn are masked off, as they matter only to arrow(): 25 (Always, Remain
    // and RetainColumn) gives 1. Default, 0, saves just as Always does.
    switch (action & EIPAction::Save) {
    case EIPAction::Never:
        discard();
        break;
    case EIPAction::Prompted:
        if (!changed()) {
            close();
            break;
        }
        switch (m_browse.file().errors().Message(Msg::AskSave, rt::BUTTON_YES | rt::BUTTON_NO | rt::BUTTON_CANCEL,
                                                 rt::BUTTON_YES)) {
        case rt::BUTTON_YES:
            ended = saveAndEnd();
            break;
        case rt::BUTTON_NO:
            discard();
            break;
        default:
            ended = false; // back to the row, in the column it was left at
            moveTo(m_column);
            break;
        }
        break;
    default:
        ended = saveAndEnd();
        break;
    }
    return ended;
}

bool BrowseEIPManager::saveAndEnd()
{
    // Kept because close() resets m_row, and the row's place is needed after it.
    const int row = m_row;
    switch (save()) {
    case Saved::Written: {
        close();
        const int at = m_browse.placeRow(row);
        // When the locator's filter hides the saved record, placeRow gives -1 and the highlight
        // stays at the same index, or at the last row if that is shorter.
        m_browse.selectRow(at >= 0 ? at : std::min(row, m_browse.model().size() - 1));
        return true;
    }
    // The row has already been closed and the list read again, so editing has ended although
    // nothing was saved.
    case Saved::Conflict:
        return true;
    case Saved::Failed:
        break;
    }
    moveTo(m_column);
    return false;
}

// The editors give their values first; one that cannot take its text keeps
// the focus and nothing is written.
BrowseEIPManager::Saved BrowseEIPManager::save()
{
    FileManager &file = m_browse.file();
    // Starting from the original image keeps the fields that have no editor as they were.
    QByteArray image = m_original;
    for (int c = 0; c < int(m_editable.size()); ++c) {
        QLineEdit *e = editor(c);
        if (!e)
            continue;
        const QString value = m_browse.columnPicture(c).deformat(e->text());
        const QByteArray bytes = cp1252::fromQString(value);
        FieldRef f = whatField(image.data(), file.Table(), m_browse.columnField(c));
        // The value must survive the trip to code page 1252 and back, or characters would be lost
        // in the record. The check comes before any file access, so a refusal leaves the table
        // untouched.
        if (!f || cp1252::toQString(bytes) != value) {
            moveTo(c);
            QApplication::beep();
            if (const QString refused = unstorable(value); !refused.isEmpty())
                FrameRegistry::showStatus(
                    QStringLiteral("No se puede guardar «%1»: el registro no admite ese carácter.").arg(refused));
            return Saved::Failed;
        }
        f.assign(bytes);
    }
    // An existing record left as it was counts as written without touching the table. A new one is
    // inserted even when untouched.
    if (!m_new && image == m_original)
        return Saved::Written;
    if (m_new) {
        file.restoreBuffer(image);
        if (file.insert() != Benign)
            return Saved::Failed;
    } else {
        // Written only over the record as this list read it.
        if (file.tryFetch(m_position) != Benign)
            return refuse(drv::RecordNotFound, Msg::RefetchChanged);
        if (!file.equalBuffer(m_original))
            return refuse(drv::RecordChanged, Msg::ChangedElsewhere);
        // The fetch put the table's record in the buffer for the comparison; the edited image
        // replaces it just before the write.
        file.restoreBuffer(image);
        if (m_browse.Primary().update() != Benign) {
            // Changed between the look and the write: the manager has said so.
            if (file.errors().status().thread().lastError().code == drv::RecordChanged)
                return readAgain();
            return Saved::Failed;
        }
    }
    m_browse.ownWrite();
    BrowseRow r;
    r.position = m_new ? file.position() : m_position;
    // The row takes the buffer as it stands after the write, not the image built above.
    r.record = file.saveBuffer();
    m_position = r.position;
    m_browse.model().replaceAt(m_row, r);
    return Saved::Written;
}

// Another window or program changed or deleted the record since the list
// read it: nothing is written, the user is told, and the list reads again.
BrowseEIPManager::Saved BrowseEIPManager::refuse(int code, MessageId message)
{
    FileManager &file = m_browse.file();
    file.SetErrors(drv::fail(code));
    file.Throw(message);
    return readAgain();
}

BrowseEIPManager::Saved BrowseEIPManager::readAgain()
{
    // The editors close first, because the read that follows may replace the rows they stand on.
    close();
    m_browse.resetQueue(BrowseClass::ResetMode::Keep);
    return Saved::Conflict;
}

void BrowseEIPManager::discard()
{
    const int row = m_row;
    // For an existing record closing is enough, since typed text never reached the model. Only a
    // removed new row needs the highlight placed again.
    if (!closeUnsaved())
        return;
    m_browse.ownWrite();
    // The highlight returns to the row above, the one insert() started from: a new row 5 gives row
    // 4.
    m_browse.selectRow(std::max(0, std::min(row - 1, m_browse.model().size() - 1)));
}

bool BrowseEIPManager::closeUnsaved()
{
    const int row = m_row;
    // close() clears m_new, so it is copied first.
    const bool primed = m_new;
    close();
    if (!primed)
        return false;
    // The primed record goes again, and so does its row.
    m_browse.Primary().cancelAutoInc();
    m_browse.model().removeAt(row);
    return true;
}

// Up and Down complete the row and, when the list says so, go on in the row
// above or below.
void BrowseEIPManager::arrow(int step)
{
    const BrowseModel &model = m_browse.model();
    const int neighbour = m_row + step;
    // The neighbour is remembered by position, because saving may move rows in the key's order. 0
    // stands for no neighbour: on row 9 of ten, Down looks at 10 and falls back to the row itself.
    const drv::RecordPosition next = neighbour >= 0 && neighbour < model.size() ? model.position(neighbour) : 0;
    const drv::RecordPosition own = m_position;
    const int column = m_column;
    const int action = m_browse.ArrowAction;
    if (!complete(action) || !(action & EIPAction::Remain))
        return;
    // At the first or last row, editing goes on in the row itself once it is saved.
    const int target = model.indexOf(next ? next : own);
    // The record may be gone from the list, as when a new row was dropped or the filter hides it;
    // editing then stops.
    if (target < 0)
        return;
    m_browse.selectRow(target);
    // change() opens the target as a fresh edit with its own original image, in the same column if
    // RetainColumn is set.
    change((action & EIPAction::RetainColumn) ? column : firstEditable());
}

// --- Keys, focus and mouse -----------------------------------------------------

bool BrowseEIPManager::takeKey(QWidget *from, QKeyEvent *event)
{
    if (!active() || m_busy)
        return false;
    // A click can put the cursor in another entry without passing through moveTo, so the column is
    // taken from the entry that sent the key.
    for (int c = 0; c < int(m_editable.size()); ++c) {
        if (editor(c) == from)
            m_column = c;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    switch (event->key()) {
    case Qt::Key_Tab:
        if (mods != Qt::NoModifier)
            return false;
        // Tab past the last editable column completes the row; Backtab at the first one stays
        // where it is.
        if (const int next = nextEditable(m_column, 1); next >= 0)
            moveTo(next);
        else
            complete(m_browse.TabAction);
        return true;
    case Qt::Key_Backtab:
        if (const int previous = nextEditable(m_column, -1); previous >= 0)
            moveTo(previous);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        complete(m_browse.EnterAction);
        return true;
    case Qt::Key_Escape: {
        // complete() sets this guard itself, but Escape goes straight to discard(), whose closing
        // editors also lose the focus.
        const QScopedValueRollback busy(m_busy, true);
        discard();
        return true;
    }
    case Qt::Key_Up:
        arrow(-1);
        return true;
    case Qt::Key_Down:
        arrow(1);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true; // the list does not move under a row being edited
    default:
        return false;
    }
}

void BrowseEIPManager::focusLeft()
{
    if (!active() || m_busy)
        return;
    // Where the focus went is known once it has settled.
    QTimer::singleShot(0, this, &BrowseEIPManager::checkFocus);
}

void BrowseEIPManager::checkFocus()
{
    // Checked again because the row may have ended between the focus loss and this call.
    if (!active() || m_busy)
        return;
    QWidget *now = QApplication::focusWidget();
    // No focus widget means that the application itself lost the focus, so the row stays open.
    if (!now || ownsFocus(now))
        return;
    // A question, a menu, or another window: the row waits for the user to come back.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    WindowManager *window = m_browse.window();
    QWidget *client = window ? window->window() : nullptr;
    if (!client || !client->isAncestorOf(now))
        return;
    BrowseView *list = m_browse.list();
    // Focus on the list itself does not leave the row: the cursor goes back to its entry. Only
    // another control of the same window completes it.
    if (now == list || list->isAncestorOf(now)) {
        moveTo(m_column);
        return;
    }
    complete(m_browse.FocusLossAction);
}

bool BrowseEIPManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || !active() || m_busy)
        return false;
    BrowseView *list = m_browse.list();
    if (!list || watched != list->viewport())
        return false;
    const QModelIndex at = list->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    if (at.isValid() && at.row() == m_row) {
        // A cell of the row without an editor: editing stays where it was.
        moveTo(m_column);
        return true;
    }
    // Another row: this one is completed, then the click takes its row.
    const drv::RecordPosition clicked = at.isValid() ? m_browse.model().position(at.row()) : 0;
    if (!complete(m_browse.FocusLossAction))
        return true;
    if (clicked) {
        const int row = m_browse.model().indexOf(clicked);
        if (row >= 0)
            m_browse.selectRow(row);
    }
    // The view never sees this click; the highlight has been set from the record's position, where
    // the view would use the row now under the mouse.
    return true;
}

} // namespace fw
