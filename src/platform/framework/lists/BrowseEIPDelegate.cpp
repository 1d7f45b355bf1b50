/*
 * Puts a one-line entry over each cell the view opens for editing and passes what happens in it to
 * the manager. The entry is created with a length limit from the column's picture, filled from the
 * cell's edit text and laid over the cell. From then on its key presses and focus losses go
 * through eventFilter to the manager, which alone decides how the row ends. Nothing typed flows
 * back to the model through this class, and painting stays with the delegate that was there
 * before.
 */
#include "platform/framework/lists/BrowseEIPDelegate.h"

#include "platform/framework/files/Picture.h"
#include "platform/framework/lists/BrowseEIPManager.h"
#include "platform/framework/lists/BrowseModel.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace fw {

BrowseEIPDelegate::BrowseEIPDelegate(BrowseEIPManager &manager, QAbstractItemDelegate *painter, QObject *parent)
    : QStyledItemDelegate(parent), m_manager(manager), m_painter(painter)
{
}

void BrowseEIPDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The painter is held by a QPointer, so once it is deleted this falls back to Qt's standard
    // painting.
    if (m_painter)
        m_painter->paint(painter, option, index);
    else
        QStyledItemDelegate::paint(painter, option, index);
}

QSize BrowseEIPDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return m_painter ? m_painter->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
}

QWidget *BrowseEIPDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    // An entry over the row, not the row's highlight showing through it.
    editor->setAutoFillBackground(true);
    // Columns count from 0 here and from 1 in the name: column 0 gives ?EIP:1.
    editor->setObjectName(QStringLiteral("?EIP:%1").arg(index.column() + 1));
    if (const auto *model = qobject_cast<const BrowseModel *>(index.model())) {
        const std::size_t column = std::size_t(index.column());
        if (column < model->columns().size()) {
            const ListColumn &c = model->columns()[column];
            const Picture picture(c.picture);
            // A picture without a width sets no limit, so the entry keeps Qt's own maximum.
            if (picture.width() > 0)
                editor->setMaxLength(picture.width());
            editor->setAccessibleName(c.heading);
        }
    }
    // The cast is needed because Qt declares createEditor const while an event filter must be a
    // non-const object.
    editor->installEventFilter(const_cast<BrowseEIPDelegate *>(this));
    return editor;
}

void BrowseEIPDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *entry = qobject_cast<QLineEdit *>(editor)) {
        entry->setText(index.data(Qt::EditRole).toString());
        entry->setModified(false);
    }
}

// Qt's default would write the entry's text into the model; the empty body keeps a commit by the
// view from changing the row.
void BrowseEIPDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const { }

void BrowseEIPDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

// Qt's own handling of Tab, Enter and Esc in an editor is replaced: the
// manager decides what each does to the row.
bool BrowseEIPDelegate::eventFilter(QObject *watched, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(watched);
    if (!editor)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return m_manager.takeKey(editor, static_cast<QKeyEvent *>(event));
    case QEvent::ShortcutOverride: {
        // Keys the manager takes are not shortcuts of the window while a row is edited.
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver the key as an ordinary key press, which then
        // reaches takeKey.
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::FocusOut:
        // Returning false lets the entry handle its own focus loss too, such as hiding the cursor.
        m_manager.focusLeft();
        return false;
    default:
        return false;
    }
}

} // namespace fw
