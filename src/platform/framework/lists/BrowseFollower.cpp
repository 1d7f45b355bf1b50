#include "platform/framework/lists/BrowseFollower.h"

#include "platform/drivers/TableChanges.h"
#include "platform/framework/lists/BrowseClass.h"
#include "platform/framework/windows/WindowManager.h"

#include <QApplication>

#include <thread>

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
    m_aside.reset();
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
    if (!m_pending || m_posted || m_aside || !mayReadNow())
        return;
    if (readAside()) {
        m_pending = false;
        return;
    }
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

void BrowseFollower::setBasis(const ReadBasis &basis)
{
    m_basis = basis;
    m_basisRows = m_browse.model().generation();
}

bool BrowseFollower::readAside()
{
    const int key = m_browse.asideKey();
    BrowseModel &model = m_browse.model();
    if (key < -1 || !model.imagesOnly())
        return false;
    // Rows changed since they were read (the list's own writes) are no basis to add to.
    const bool asRead = m_basis.valid() && m_basisRows == model.generation();
    m_asideRows = model.generation();
    // A read that ended before a stop may still have its report on the way: only the latest one's counts.
    const quint64 serial = ++m_asideSerial;
    m_aside = std::make_unique<TableReread>(
        m_browse.file().Table(), key, asRead ? model.sharedHeld() : nullptr, asRead ? m_basis : ReadBasis{},
        [this, serial] {
            QMetaObject::invokeMethod(&m_timer, [this, serial] { takeReadAside(serial); }, Qt::QueuedConnection);
        });
    return true;
}

void BrowseFollower::takeReadAside(quint64 serial)
{
    if (serial != m_asideSerial || !m_aside)
        return;
    const std::unique_ptr<TableReread> done = std::move(m_aside);
    TableReread::Outcome &outcome = done->outcome();
    if (!outcome.ok) {
        // The table could not be read there: the window's own read reports why.
        m_pending = true;
        m_posted = true;
        m_browse.window()->post(Event::Refresh, m_browse.list());
        return;
    }
    // The list moved on meanwhile (its order, its rows, a row taken for editing): read again later.
    if (m_browse.model().generation() != m_asideRows || m_browse.asideKey() != done->key() || !mayReadNow()) {
        m_pending = true;
        return;
    }
    if (outcome.rows) {
        m_browse.takeRows(outcome.rows);
        // The rows held before are given back on a thread of their own: a large table's take a while.
        std::thread([old = std::move(outcome.rows)]() mutable { old.reset(); }).detach();
    }
    setBasis(outcome.basis);
}

} // namespace fw
