/*
 * Collects a page number, a grid size or a list of pages in three small dialogs, and turns such a
 * list into page numbers. Each Init runs the base Init, creates a fixed-size window, adds controls
 * bound to members, places the window and only then opens it. On OK, TakeAccepted moves the typed
 * values into the members before the base class handles the button, so the accessors return what
 * the user confirmed. A page or list that fails its check gets a beep and Notify, and the base
 * class is not called for it.
 */
#include "platform/framework/reports/PrintPreviewDialogs.h"

#include "platform/framework/files/INIClass.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/WindowPlacement.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QWindow>

#include <algorithm>
#include <set>

namespace fw {

namespace {

const QString kPagesSection = QStringLiteral("_PreviewAskPagesWindow_");

WindowSpec dialogSpec(const QString &name, const QString &caption, QSize size)
{
    WindowSpec design(name, caption, size);
    design.mdiChild = false;
    design.resizable = false;
    return design;
}

// A dialog of the preview: no minimise or maximise box, centred over the
// preview (the thread's newest window while the dialog is being built) and
// kept above it.
void placeOverOwner(WindowManager &dialog)
{
    QWidget *w = dialog.topLevel();
    QWidget *owner = dialog.thread().topWindow();
    // Set before winId() below, because changing the flags of a widget that already has a native
    // window makes Qt recreate it.
    w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (!owner || owner == w)
        return;
    QRect r(QPoint(0, 0), w->size());
    r.moveCenter(owner->geometry().center());
    w->move(r.topLeft());
    // Makes Qt create the native window now; before that, windowHandle() is null for a dialog that
    // was not yet shown.
    w->winId();
    if (owner->windowHandle())
        w->windowHandle()->setTransientParent(owner->windowHandle());
}

} // namespace

// Every part adds its pages to a set, which sorts them and drops duplicates: with 10 pages, "8-,
// 2, 1-3" gives 1, 2, 3, 8, 9, 10. One bad part refuses the whole text.
std::optional<std::vector<int>> parsePageList(const QString &text, int pageCount)
{
    std::set<int> pages;
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &raw : parts) {
        const QString part = raw.trimmed();
        // SkipEmptyParts drops only parts without any characters; the blank part in "1, ,3" is
        // skipped here.
        if (part.isEmpty())
            continue;
        // Only the first dash splits, so "1-3-5" leaves "3-5" on the right, which is not a number
        // and is refused.
        const qsizetype dash = part.indexOf(QLatin1Char('-'));
        bool ok = true;
        int from = 0;
        int to = 0;
        if (dash < 0) {
            from = to = part.toInt(&ok);
        } else {
            const QString left = part.left(dash).trimmed();
            const QString right = part.mid(dash + 1).trimmed();
            bool okLeft = true;
            bool okRight = true;
            // An open end takes the report's limit: with 10 pages, "-4" means 1 to 4 and "9-"
            // means 9 to 10.
            from = left.isEmpty() ? 1 : left.toInt(&okLeft);
            to = right.isEmpty() ? pageCount : right.toInt(&okRight);
            ok = okLeft && okRight;
        }
        if (!ok || from < 1 || to > pageCount || from > to)
            return std::nullopt;
        for (int p = from; p <= to; ++p)
            pages.insert(p);
    }
    // Text of nothing but commas and blanks gets here without an error, yet names no page.
    if (pages.empty())
        return std::nullopt;
    return std::vector<int>(pages.begin(), pages.end());
}

PreviewJumpDialog::PreviewJumpDialog(rt::LogicalThread &thread, Errors errors, int page, int pageCount)
    : WindowManager(thread, errors), m_page(page), m_pageCount(pageCount)
{
}

Level PreviewJumpDialog::Init()
{
    if (const Level l = WindowManager::Init(); l != Benign)
        return l;
    createWindow(dialogSpec(QStringLiteral("PreviewJumpWindow"), QStringLiteral("Jump to a Report Page"), {180, 50}));
    Controls c(*this);
    c.prompt(QStringLiteral("?PAGE:PROMPT"), QStringLiteral("&Page:"), {8, 10, 0, 0});
    m_entry = c.entry(QStringLiteral("?PAGE"), {40, 8, 40, 12}, Variable(m_page), QStringLiteral("@n5"));
    Controls::setTip(m_entry, QStringLiteral("Select a page of the report"),
                     QStringLiteral("Select a page of the report"));
    m_ok = c.defaultButton(QStringLiteral("?OK"), QStringLiteral("OK"), {35, 30, 50, 14});
    Controls::setTip(m_ok, QStringLiteral("Jump to the selected page"), QStringLiteral("Jump to the selected page"));
    QPushButton *cancel = c.button(QStringLiteral("?CANCEL"), QStringLiteral("Cancel"), {95, 30, 50, 14});
    Controls::setTip(cancel, QStringLiteral("Cancel this selection"), QStringLiteral("Cancel this selection"));
    AddItem(m_ok, RequestCompleted);
    AddItem(cancel, RequestCancelled);
    FirstField = m_entry;
    placeOverOwner(*this);
    open();
    return Benign;
}

// Only OK checks the page. Page 12 of a 9-page report is changed to 9, shown and selected, so the
// user sees the correction before confirming again.
QCoro::Task<Level> PreviewJumpDialog::TakeAccepted()
{
    if (field() == m_ok) {
        update(m_entry);
        if (m_page < 1 || m_page > m_pageCount) {
            QApplication::beep();
            // std::clamp needs its lower bound not to exceed the upper one, so the upper bound is
            // held at 1 or more even for a report without pages.
            m_page = std::clamp<std::int32_t>(m_page, 1, std::max(m_pageCount, 1));
            display(m_entry);
            select(m_entry);
            co_return Notify;
        }
    }
    co_return co_await WindowManager::TakeAccepted();
}

PreviewDisplayDialog::PreviewDisplayDialog(rt::LogicalThread &thread, Errors errors, int across, int down)
    : WindowManager(thread, errors), m_across(across), m_down(down)
{
}

Level PreviewDisplayDialog::Init()
{
    if (const Level l = WindowManager::Init(); l != Benign)
        return l;
    createWindow(
        dialogSpec(QStringLiteral("PreviewDisplayWindow"), QStringLiteral("Change the Report Display"), {180, 72}));
    Controls c(*this);
    c.group(QStringLiteral("?PAGESDISPLAYED"), QStringLiteral("Pages Displayed"), {6, 4, 168, 42});
    c.prompt(QStringLiteral("?ACROSS:PROMPT"), QStringLiteral("Across"), {36, 18, 0, 0});
    // The range of 1 to 99 set on both spin boxes is the limit on the grid size; TakeAccepted adds
    // no check.
    QSpinBox *across = c.spin(QStringLiteral("?ACROSS"), {76, 16, 30, 12}, 1, 99);
    bind(across, Variable(m_across));
    c.prompt(QStringLiteral("?DOWN:PROMPT"), QStringLiteral("Down"), {36, 31, 0, 0});
    QSpinBox *down = c.spin(QStringLiteral("?DOWN"), {76, 29, 30, 12}, 1, 99);
    bind(down, Variable(m_down));
    m_ok = c.defaultButton(QStringLiteral("?OK"), QStringLiteral("OK"), {65, 52, 50, 14});
    AddItem(m_ok, RequestCompleted);
    FirstField = across;
    placeOverOwner(*this);
    open();
    return Benign;
}

QCoro::Task<Level> PreviewDisplayDialog::TakeAccepted()
{
    if (field() == m_ok)
        update();
    co_return co_await WindowManager::TakeAccepted();
}

PreviewPagesDialog::PreviewPagesDialog(rt::LogicalThread &thread, Errors errors, const QString &pages, int pageCount,
                                       INIClass *ini)
    : WindowManager(thread, errors), m_pages(pages), m_pageCount(pageCount), m_ini(ini)
{
}

Level PreviewPagesDialog::Init()
{
    if (const Level l = WindowManager::Init(); l != Benign)
        return l;
    createWindow(dialogSpec(QStringLiteral("PreviewAskPagesWindow"), QStringLiteral("Pages to Print"), {200, 58}));
    Controls c(*this);
    c.prompt(QStringLiteral("?PAGES:PROMPT"), QStringLiteral("&Pages to Print:"), {8, 8, 0, 0});
    m_entry = c.entry(QStringLiteral("?PAGES"), {8, 19, 184, 12}, Variable(m_pages), QStringLiteral("@S255"));
    m_reset = c.button(QStringLiteral("?RESET"), QStringLiteral("&Reset"), {8, 38, 56, 14});
    m_ok = c.defaultButton(QStringLiteral("?OK"), QStringLiteral("&Ok"), {72, 38, 56, 14});
    QPushButton *cancel = c.button(QStringLiteral("?CANCEL"), QStringLiteral("&Cancel"), {136, 38, 56, 14});
    AddItem(m_ok, RequestCompleted);
    AddItem(cancel, RequestCancelled);
    FirstField = m_entry;
    placeOverOwner(*this);
    // Comes after the centring so that a stored placement takes precedence over it, and before
    // open() so that the window does not jump on screen.
    WindowPlacement::restore(topLevel(), m_ini, kPagesSection, false);
    open();
    return Benign;
}

// Reset writes the full range, such as "1-12" for 12 pages, and returns without the base class.
// For OK the list is parsed only as a check; the caller gets the text from pages() and has to
// parse it again for the numbers.
QCoro::Task<Level> PreviewPagesDialog::TakeAccepted()
{
    if (field() == m_reset) {
        m_pages = QStringLiteral("1-%1").arg(m_pageCount);
        display(m_entry);
        select(m_entry);
        co_return Benign;
    }
    if (field() == m_ok) {
        update(m_entry);
        if (!parsePageList(m_pages.text(), m_pageCount)) {
            QApplication::beep();
            select(m_entry);
            co_return Notify;
        }
    }
    co_return co_await WindowManager::TakeAccepted();
}

// The placement is read from the window, so it is stored before the base class shuts the window
// down. A dialog that never opened stores nothing.
Level PreviewPagesDialog::Kill()
{
    if (isOpen())
        WindowPlacement::Store(topLevel(), m_ini, kPagesSection);
    return WindowManager::Kill();
}

QString PreviewPagesDialog::pages() const
{
    return m_pages.text();
}

} // namespace fw
