#include "platform/framework/lists/BrowseFollower.h"

#include "platform/drivers/TableChanges.h"
#include "platform/framework/lists/BrowseClass.h"
#include "platform/framework/windows/WindowManager.h"

#include <QApplication>

namespace fw {

BrowseFollower::BrowseFollower(BrowseClass &browse) : m_browse(browse)
{
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { look(); });
}

BrowseFollower::~BrowseFollower() = default;

void BrowseFollower::start(int intervalMs)
{
    m_changes = std::make_unique<drv::TableChanges>(m_browse.file().Table());
    m_timer.start(intervalMs);
}

void BrowseFollower::stop()
{
    m_timer.stop();
    m_changes.reset();
}

bool BrowseFollower::forget()
{
    return m_changes && m_changes->forget();
}

bool BrowseFollower::mayReadNow() const
{
    WindowManager *window = m_browse.window();
    if (!m_browse.idle() || !window || !window->isOpen())
        return false;
    // A question on the screen, a menu open, or a window this thread called.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    return window->thread().topWindow() == window->topLevel();
}

void BrowseFollower::look()
{
    if (!m_changes)
        return;
    if (m_changes->changed())
        m_pending = true;
    if (!m_pending || m_posted || !mayReadNow())
        return;
    // Read again in the window's own turn: a message raised by the read must
    // not let the window take its events over a list that is half read.
    m_posted = true;
    m_browse.window()->post(Event::Refresh, m_browse.list());
}

void BrowseFollower::takeRefresh()
{
    m_posted = false;
    if (!m_pending || !mayReadNow())
        return;
    m_pending = false;
    // Reading again may raise a message: no look meanwhile.
    m_timer.stop();
    m_browse.resetQueue(BrowseClass::ResetMode::Keep);
    if (m_changes && m_browse.list())
        m_timer.start();
}

} // namespace fw
