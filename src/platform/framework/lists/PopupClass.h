#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAbstractButton;
class QMenu;
class QPoint;
class QWidget;

namespace fw {

// A popup menu built once from entries; an entry that mimics a control is
// shown, enabled and run exactly like that control. The menu opens without
// waiting for the choice: a chosen entry clicks its control or runs its action.
class PopupClass : public QObject {
    Q_OBJECT
public:
    explicit PopupClass(QObject *parent = nullptr);
    ~PopupClass() override;

    void AddItem(const QString &text, const QString &name, std::function<void()> action);
    void addItemMimic(const QString &text, const QString &name, QAbstractButton *control);
    void addSeparator();
    void Kill();

    bool isEmpty() const { return m_items.empty(); }
    // The texts in order, "-" for a separator.
    QStringList texts() const;

    // Opens the menu at the global position over parent, unless it has no
    // entry to show; returns the menu, which deletes itself when it closes.
    QMenu *Ask(QWidget *parent, const QPoint &global);

private:
    struct Item {
        QString text;
        QString name;
        QPointer<QAbstractButton> control; // mimicked
        std::function<void()> action;
        bool separator = false;
    };
    std::vector<Item> m_items;
};

} // namespace fw
