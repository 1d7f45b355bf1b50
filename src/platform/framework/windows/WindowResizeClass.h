#pragma once

#include "platform/framework/windows/WindowComponent.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

namespace fw {

class WindowManager;

// Moves and sizes a window's controls with the window. Each control follows
// its parent: the control that holds it (a tab's sheet, a group) or, failing
// that, the smallest sheet, group or panel whose area contains it; else the
// window itself. Under the surface strategy (2):
// - lists, sheets, groups, panels and images keep their distances to all
//   four edges of the parent;
// - entries, prompts, texts, drop-downs and spin boxes keep their height and
//   their distance to the parent's top, while their left edge and width
//   scale with the parent's width;
// - buttons, check boxes and radio buttons keep their size and their
//   distance to the nearer of the parent's left and right edges and to the
//   nearer of its top and bottom edges.
class WindowResizeClass : public QObject, public WindowComponent {
    Q_OBJECT
public:
    enum class AppStrategy { None = 0, Resize = 1, Surface = 2 };
    enum Kind { Unknown, List, Sheet, Group, Panel, Image, Entry, Prompt, Text, Combo, Spin, Button, Check, Radio };

    WindowResizeClass() = default;

    // Takes the window as it is now as its design: its size becomes the
    // window's minimum size (when setMinSize), with no maximum.
    virtual void Init(WindowManager &window, AppStrategy strategy = AppStrategy::Surface, bool setMinSize = true,
                      bool setMaxSize = false);
    void Kill() override;

    // Moves every control for the window's present size.
    void Resize();
    static Kind kindOf(const QWidget *control);
    // Makes the control move and size as controls of that kind do: a
    // progress bar as an entry, a text under a growing list as a button.
    static void setKind(QWidget *control, Kind kind);
    QWidget *parentOf(const QWidget *control) const; // null: the window

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Item {
        QPointer<QWidget> control;
        Kind kind;
        QRect design; // in the window's coordinates
        int parent;   // index into m_items, -1 for the window
    };
    QRect target(const Item &item, const std::vector<QRect> &now) const;
    QRect designOfParent(const Item &item) const;

    QPointer<QWidget> m_window;
    QSize m_design;
    AppStrategy m_strategy = AppStrategy::Surface;
    std::vector<Item> m_items; // parents before the controls they hold
};

} // namespace fw
