#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

namespace fw {

class BrowseEIPManager;

// The editors of a row edited in place: a one-line entry per editable cell,
// as long as the column's picture allows. Cells are painted by the list's
// own delegate; the keys and the focus of the editors go to the manager.
class BrowseEIPDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    BrowseEIPDelegate(BrowseEIPManager &manager, QAbstractItemDelegate *painter, QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // The manager reads the editors when it saves the row.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BrowseEIPManager &m_manager;
    QPointer<QAbstractItemDelegate> m_painter;
};

} // namespace fw
