/*
 * Lists the loads recorded in the journal and lets the user open a load's records in a people
 * browse or undo the load. Viewing and undoing both start from the highlighted row, whose ID is
 * used to fetch the journal row afresh, so they act on what the table holds now and not on the
 * listed copy. The tree items and m_loads share one order, which is how the details text finds its
 * record. A timer asks whether the journal has changed and fills the list again. The undo asks its
 * questions here and leaves the deletion to people::undoLoad.
 */
#include "people/CargasRealizadas.h"

#include "core/Dictionary.h"
#include "core/LoadEntries.h"
#include "core/Procedure.h"
#include "core/TableManagers.h"
#include "core/Thread.h"
#include "people/Browsepeople.h"
#include "people/CargasTexts.h"
#include "people/LoadUndo.h"
#include "platform/drivers/TableChanges.h"
#include "platform/framework/windows/BusyCursor.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/ToolbarClass.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/framework/windows/WindowResizeClass.h"
#include "platform/runtime/MessageBox.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

namespace {

const QString kCaption = QStringLiteral("Deshacer Carga");
// How often the list looks whether the journal was written, in hundredths of a second.
constexpr int kFollowHundredths = 100;
// The stack of the browse of a load's records, as the frame starts the people browse.
constexpr std::size_t kBrowseStack = 50000;

class ThisWindow : public fw::WindowManager {
public:
    explicit ThisWindow(Thread &t) : WindowManager(t, t.Errors()), m_t(t)
    {
        ProcedureName = QStringLiteral("CargasRealizadas");
    }

    fw::Level Init() override;
    QCoro::Task<fw::Level> TakeAccepted() override;
    QCoro::Task<fw::Level> TakeWindowEvent() override;

private:
    void createControls();
    // Reads the journal again, newest first, keeping the highlighted load.
    void readLoads();
    // Works from the listed copy in m_loads, without reading the table.
    void showDetails();
    // The highlighted load, read again from the journal; false without one.
    bool currentLoad(CARGAS::RECORD &row);
    void viewRecords();
    void undo();
    void undo(const CARGAS::RECORD &row);
    int ask(const QString &text, rt::Icon icon, int buttons, int defaultButton);

    Thread &m_t;
    fw::WindowResizeClass m_resizer;
    fw::ToolbarClass m_toolbar;
    drv::TableChanges m_changes{Dct::CARGAS()};
    std::vector<CARGAS::RECORD> m_loads; // as listed

    QTreeWidget *m_list = nullptr;
    QLabel *m_details = nullptr;
    QPushButton *m_view = nullptr;
    QPushButton *m_undo = nullptr;
    QPushButton *m_close = nullptr;
};

// Builds the controls and their signals. The details text and the state of the buttons stay unset
// here until readLoads() calls showDetails().
void ThisWindow::createControls()
{
    fw::Controls c(*this);
    c.prompt(QStringLiteral("?CARGAS:PROMPT"), QStringLiteral("&Cargas, de la más reciente a la más antigua:"),
             {6, 6, 0, 0});
    m_list = new QTreeWidget;
    m_list->setHeaderLabels(people::loadHeadings());
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setStretchLastSection(true);
    c.place(m_list, QStringLiteral("?CARGAS"), {6, 16, 388, 120});
    fw::Controls::setStatusText(m_list, QStringLiteral("Las cargas hechas, con sus cifras"));
    // Eight widths serve nine headings: the last section takes the space that is left, because it
    // was set to stretch.
    const fw::DialogUnits &du = c.units();
    const int widths[] = {18, 68, 54, 44, 18, 34, 30, 44};
    for (int i = 0; i < int(std::size(widths)); ++i)
        m_list->header()->resizeSection(i, du.x(widths[i]));

    m_details = c.prompt(QStringLiteral("?DETALLE"), QString(), {6, 140, 388, 34});
    m_details->setWordWrap(true);
    m_details->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fw::Controls::name(m_details, QStringLiteral("Detalle de la carga"));

    m_view = c.button(QStringLiteral("?BVER"), QStringLiteral("&Ver Registros"), {6, 178, 70, 16});
    fw::Controls::setTip(m_view, QStringLiteral("Los registros de la carga, en una lista de personas"),
                         QStringLiteral("Ver los registros que guardó la carga y que siguen como los guardó"));
    m_undo = c.button(QStringLiteral("?BDESHACER"), QStringLiteral("&Deshacer Carga"), {82, 178, 70, 16});
    fw::Controls::setTip(m_undo, QStringLiteral("Borrar los registros que guardó la carga"),
                         QStringLiteral("Borrar de la tabla exactamente los registros que guardó la carga"));
    m_close = c.button(QStringLiteral("?CLOSE"), QStringLiteral("C&errar"), {334, 178, 60, 16});
    fw::Controls::setTip(m_close, QStringLiteral("Cerrar la ventana"), QStringLiteral("Cerrar la ventana"));

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { showDetails(); });
    // Activating a row posts the same event as pressing the view button, so both ways go through
    // TakeAccepted().
    connect(m_list, &QTreeWidget::itemActivated, this, [this] { post(fw::Event::Accepted, m_view); });
}

// The order matters: the controls must exist before the resizer and the list use them, and the
// relations must be open before readLoads() goes through the journal. A base Init() that is not
// benign ends the start before a window is made.
fw::Level ThisWindow::Init()
{
    if (const fw::Level l = WindowManager::Init(); l != fw::Benign)
        return l;
    createWindow({QStringLiteral("CargasWindow"), QStringLiteral("Cargas Realizadas"), QSize(400, 200)});
    createControls();
    FirstField = m_list;
    m_toolbar.Init(*this);
    AddItem(m_close, fw::RequestCancelled);
    openRelation(*m_t.Relate.CARGAS);
    openRelation(*m_t.Relate.CARGASREG);
    openRelation(*m_t.Relate.people);
    // Open for writing now, while nobody holds them: an undo later waits
    // for another writer instead of finding its tables read-only.
    for (fw::FileManager *file :
         std::initializer_list<fw::FileManager *>{m_t.Access.CARGAS, m_t.Access.CARGASREG, m_t.Access.people})
        file->UseFile();
    open();
    using Resize = fw::WindowResizeClass;
    for (QWidget *w : std::initializer_list<QWidget *>{m_details})
        Resize::setKind(w, Resize::Button);
    m_resizer.Init(*this, fw::WindowResizeClass::AppStrategy::Surface, true, false);
    readLoads();
    setTimer(kFollowHundredths);
    return fw::Benign;
}

// Empties m_loads and the tree and fills both in one pass order. Each previous() leaves its row in
// the thread's buffer m_t.CARGAS, which is why the row is copied before the next step.
void ThisWindow::readLoads()
{
    // Zero stands for no highlighted load, as on the first reading.
    const std::int32_t keep = m_list->currentItem() ? m_list->currentItem()->data(0, Qt::UserRole).toInt() : 0;
    m_loads.clear();
    fw::FileManager &loads = *m_t.Access.CARGAS;
    loads.setKeyLast(CARGAS::KeyId);
    while (loads.previous() == fw::Benign)
        m_loads.push_back(m_t.CARGAS);
    // What was read is seen; the file is there now, made by the read if it was not.
    m_changes.forget();
    // With signals on, clearing and filling the tree would call showDetails() while tree and
    // m_loads disagree. It is called once by hand at the end instead.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    QTreeWidgetItem *current = nullptr;
    for (const CARGAS::RECORD &row : m_loads) {
        auto *item = new QTreeWidgetItem(m_list, people::loadCells(row));
        // The ID kept in the first column's user role is what currentLoad() and the next
        // readLoads() go by, not the text of the cell.
        item->setData(0, Qt::UserRole, row.ID);
        for (int column : {people::Number, people::Records, people::Lines})
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        if (row.ID == keep)
            current = item;
    }
    // The highlighted load may have left the journal, or there was none: the newest one, at the
    // top, takes its place.
    if (!current && m_list->topLevelItemCount() > 0)
        current = m_list->topLevelItem(0);
    if (current)
        m_list->setCurrentItem(current);
    showDetails();
}

void ThisWindow::showDetails()
{
    const int index = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    // The item's position serves as index into m_loads, so both must be filled in the same order.
    // No item gives -1, which turns both buttons off.
    const bool any = index >= 0 && index < int(m_loads.size());
    m_details->setText(any ? people::loadDetails(m_loads[std::size_t(index)]) : QStringLiteral("Ninguna carga."));
    m_view->setEnabled(any);
    m_undo->setEnabled(any);
}

// Also false when the highlighted load is no longer in the journal, so callers must not use the
// row then.
bool ThisWindow::currentLoad(CARGAS::RECORD &row)
{
    if (!m_list->currentItem())
        return false;
    // Fetch() looks for the key value set in the thread's buffer and leaves the found row there.
    // The caller gets a copy, which later reads through that buffer do not touch.
    m_t.CARGAS.ID = m_list->currentItem()->data(0, Qt::UserRole).toInt();
    if (m_t.Access.CARGAS->Fetch(CARGAS::KeyId) != fw::Benign)
        return false;
    row = m_t.CARGAS;
    return true;
}

int ThisWindow::ask(const QString &text, rt::Icon icon, int buttons, int defaultButton)
{
    return rt::Message({text, kCaption, icon, buttons, defaultButton});
}

void ThisWindow::viewRecords()
{
    CARGAS::RECORD row;
    if (!currentLoad(row))
        return;
    // The members are held by a shared pointer because the browse runs on its own thread and may
    // outlive this call. They are handed over as const, so neither side changes them once the
    // browse has started.
    auto members = std::make_shared<core::LoadMembers>();
    {
        fw::BusyCursor busy;
        if (!people::readMembers(m_t, row.ID, *members))
            return;
    }
    const std::int32_t load = row.ID;
    std::shared_ptr<const core::LoadMembers> shown = std::move(members);
    Start([load, shown](Thread &t) { return browseLoad(t, load, shown); }, kBrowseStack);
}

// Wraps the undo proper: the timer stops first and starts again last, and the list is read again
// whatever the user answered.
void ThisWindow::undo()
{
    // Questions come next, whose own loop would let the timer run on.
    setTimer(0);
    CARGAS::RECORD row;
    if (currentLoad(row))
        undo(row);
    readLoads();
    setTimer(kFollowHundredths);
}

// Goes from refusals to questions to the deletion. Until undoLoad() is called nothing has been
// deleted, so each return before it leaves the people table as it was.
void ThisWindow::undo(const CARGAS::RECORD &row)
{
    if (!row.DESHECHA.isBlank()) {
        ask(people::alreadyUndoneText(row), rt::Icon::Exclamation, rt::BUTTON_OK, rt::BUTTON_OK);
        return;
    }
    // A load still under way may store more records, so its members are not yet final.
    if (core::isRunning(row.ID)) {
        ask(people::stillRunningText(row), rt::Icon::Exclamation, rt::BUTTON_OK, rt::BUTTON_OK);
        return;
    }
    core::LoadMembers members;
    people::LoadStanding standing;
    {
        fw::BusyCursor busy;
        if (!people::readMembers(m_t, row.ID, members))
            return;
        if (members.empty()) {
            ask(people::nothingStoredText(row), rt::Icon::Asterisk, rt::BUTTON_OK, rt::BUTTON_OK);
            return;
        }
        // Sorts the members by what became of them: unchanged, changed since the load, or deleted.
        // The questions below are built on these figures.
        if (!people::survey(m_t, members, standing))
            return;
    }
    // Stays empty unless the user answers Yes, so changed records are kept by default.
    std::vector<PEO::RECORD> alsoRemove;
    if (!standing.changed.empty()) {
        const int answer = ask(people::changedQuestion(row, standing.changed), rt::Icon::Question,
                               rt::BUTTON_YES | rt::BUTTON_NO | rt::BUTTON_CANCEL, rt::BUTTON_NO);
        if (answer == rt::BUTTON_CANCEL)
            return;
        if (answer == rt::BUTTON_YES)
            alsoRemove = standing.changed;
    }
    // With 95 unchanged and 3 changed records, Yes gives 98 to remove and 0 to keep, while No
    // gives 95 and 3.
    const long long removing = standing.unchanged + static_cast<long long>(alsoRemove.size());
    const long long keeping = static_cast<long long>(standing.changed.size() - alsoRemove.size());
    // Reached when the members were all deleted already, or when those that remain were changed
    // and the user keeps them.
    if (removing == 0) {
        ask(people::nothingLeftText(row, standing), rt::Icon::Asterisk, rt::BUTTON_OK, rt::BUTTON_OK);
        return;
    }
    if (ask(people::undoQuestion(row, removing, standing.deleted, keeping), rt::Icon::Question,
            rt::BUTTON_YES | rt::BUTTON_NO, rt::BUTTON_NO)
        != rt::BUTTON_YES)
        return;
    // The questions may stand open for long, and someone else may undo the load meanwhile;
    // undoLoad() reports that through this flag.
    bool undoneMeanwhile = false;
    people::UndoOutcome outcome;
    {
        fw::BusyCursor busy;
        outcome = people::undoLoad(m_t, row.ID, members, alsoRemove, &undoneMeanwhile);
    }
    if (undoneMeanwhile) {
        // The row in hand still has its undone date blank, so the journal is read again to tell
        // when it happened and how many records went.
        CARGAS::RECORD now;
        if (currentLoad(now))
            ask(people::alreadyUndoneText(now), rt::Icon::Exclamation, rt::BUTTON_OK, rt::BUTTON_OK);
        return;
    }
    if (outcome.done)
        ask(people::undoneText(row, outcome), rt::Icon::Asterisk, rt::BUTTON_OK, rt::BUTTON_OK);
}

// The base class handles the event first, which is how the close button added in Init() gets its
// request; the two actions of this window follow.
QCoro::Task<fw::Level> ThisWindow::TakeAccepted()
{
    const fw::Level result = co_await WindowManager::TakeAccepted();
    if (field() == m_view)
        viewRecords();
    else if (field() == m_undo)
        undo();
    co_return result;
}

QCoro::Task<fw::Level> ThisWindow::TakeWindowEvent()
{
    // Another window, thread or program wrote to the journal: the list reads it again.
    if (event() == fw::Event::Timer && m_changes.changed())
        readLoads();
    co_return co_await WindowManager::TakeWindowEvent();
}

} // namespace

// The window lives in the coroutine's frame, so it lasts until Run() has finished.
QCoro::Task<> CargasRealizadas(Thread &t)
{
    ThisWindow window(t);
    co_await window.Run();
}
