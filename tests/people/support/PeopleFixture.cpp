/*
 * Sets up what a people test runs on and drives windows whose procedures are coroutines. A test
 * gets its directory and thread from the suite, then hands a procedure or a ListWindow to a
 * running wrapper, which keeps its task. Closing clicks or posts the request and then spins the
 * event loop until the task is ready, so a window ends before the thread it uses is taken down.
 * The functions at the end read a list back by decoding field 1 of the record image its rows hold.
 */
#include "people/support/PeopleFixture.h"

#include "core/Dictionary.h"
#include "core/TableManagers.h"
#include "platform/framework/windows/Controls.h"

#include <QTest>

void PeopleSuite::initTestCase()
{
    initServices();
}

void PeopleSuite::init()
{
    // The directory comes first, so that whatever the thread's managers create by relative name
    // lands in it.
    m_dir = std::make_unique<ScratchDir>();
    m_t = newThread();
}

void PeopleSuite::cleanup()
{
    // Reverse order of init(): the thread lets go of its files while their directory still exists.
    m_t.reset();
    m_dir.reset();
}

RunningPeopleWindow::RunningPeopleWindow(QCoro::Task<> procedure) : m_task(std::move(procedure))
{
    // A QCoro task starts running as soon as it is called, so the procedure has already reached
    // its first wait and its window, if it opened one, is the last in the list.
    const auto open = fw::WindowManager::openWindows();
    m_window = open.empty() ? nullptr : open.back();
}

RunningPeopleWindow::~RunningPeopleWindow()
{
    close();
}

bool RunningPeopleWindow::close()
{
    if (!m_task || ended())
        return true;
    // Without the button nothing is clicked, and the wait below gives up with false after Qt's
    // default timeout.
    if (auto *c = control<QPushButton>("?CLOSE"))
        c->click();
    return QTest::qWaitFor([this] { return ended(); });
}

ListWindow::ListWindow(Thread &thread, fw::RelationManager &primaryRelation, const QString &format, Controls controls,
                       Setup setup)
    : WindowManager(thread, thread.Errors()), t(thread), primary(primaryRelation), m_format(format),
      m_controls(controls), m_setup(std::move(setup))
{
    ProcedureName = QStringLiteral("ListWindow");
}

fw::Level ListWindow::Init()
{
    if (const fw::Level l = WindowManager::Init(); l != fw::Benign)
        return l;
    fw::WindowSpec design;
    design.name = QStringLiteral("ListWindow");
    design.caption = QStringLiteral("List");
    design.size = {263, 207};
    createWindow(design);
    fw::Controls c(*this);
    list = static_cast<fw::BrowseView *>(c.place(new fw::BrowseView, QStringLiteral("?BROWSE:1"), {8, 8, 247, 142}));
    list->setFormat(m_format);
    int left = 8;
    // Buttons stand side by side, 28 wide with a gap of 2. One that is not wanted takes no room
    // and stays null: with insert and del alone they land at 8 and 38.
    auto button = [&](bool wanted, const char *name, const char *text) -> QPushButton * {
        if (!wanted)
            return nullptr;
        QPushButton *b = c.button(QString::fromLatin1(name), QString::fromLatin1(text), {left, 166, 28, 14});
        left += 30;
        return b;
    };
    insert = button(m_controls.insert, "?INSERT", "&Insert");
    change = button(m_controls.change, "?CHANGE", "&Change");
    del = button(m_controls.del, "?DELETE", "&Delete");
    view = button(m_controls.view, "?VIEW", "&View");
    print = button(m_controls.print, "?PRINT", "&Print");
    query = button(m_controls.query, "?QUERY", "&Query");
    select = button(m_controls.select, "?SELECT", "&Select");
    toolbox = button(m_controls.toolbox, "?TOOLBOX", "&Toolbox");
    FirstField = list;
    // Opened here but closed by RunningList::close(), once the procedure that reads it has ended.
    primary.open();
    BRW.Init(list, primary, *this);
    BRW.InsertControl = insert;
    BRW.ChangeControl = change;
    BRW.DeleteControl = del;
    BRW.ViewControl = view;
    BRW.PrintControl = print;
    BRW.QueryControl = query;
    BRW.SelectControl = select;
    BRW.ToolControl = toolbox;
    // These numbers come back as the first argument of Run(), which is how a test tells an update
    // (1) from a print (2).
    BRW.AskProcedure = 1;
    BRW.PrintProcedure = 2;
    // Runs before open(), so the orders, ranges and fields are in place when the window opens.
    if (m_setup)
        m_setup(*this);
    open();
    return fw::Benign;
}

QCoro::Task<fw::Response> ListWindow::Run(int number, fw::Request asked)
{
    // The buffer is saved before the procedure can change it. The call is recorded even when no
    // procedure is set, and the answer is then a cancel.
    calls.push_back({number, asked, BRW.file().saveBuffer()});
    co_return procedure ? procedure(calls.back()) : fw::RequestCancelled;
}

RunningList::RunningList(std::unique_ptr<ListWindow> window) : m_window(std::move(window))
{
    m_task.emplace(m_window->Run());
}

RunningList::~RunningList()
{
    close();
}

bool RunningList::close()
{
    // Lets the destructor call this again after a test has closed the list itself.
    if (!m_task || m_task->isReady())
        return true;
    m_window->post(fw::Event::CloseWindow);
    const bool ended = QTest::qWaitFor([this] { return m_task->isReady(); });
    // On a timeout the relation stays open, because the procedure may still be reading it.
    if (ended)
        m_window->primary.close();
    return ended;
}

QList<int> shownIds(fw::BrowseClass &browse)
{
    QList<int> ids;
    for (int i = 0; i < browse.recordsInQueue(); ++i) {
        // A copy, because whatField() is given a writable pointer and data() then detaches from
        // the row the list holds.
        QByteArray image = browse.queueRow(i).record;
        ids << int(fw::whatField(image.data(), browse.file().Table(), 1).number());
    }
    return ids;
}

QStringList shownColumn(fw::BrowseClass &browse, int column)
{
    QStringList texts;
    for (int i = 0; i < browse.recordsInQueue(); ++i)
        texts << browse.model().index(i, column).data().toString();
    return texts;
}

int highlightedId(fw::BrowseClass &browse)
{
    const int row = browse.currentChoice();
    if (row < 0)
        return -1;
    QByteArray image = browse.queueRow(row).record;
    return int(fw::whatField(image.data(), browse.file().Table(), 1).number());
}

namespace {

int idOf(const fw::BrowseModel &model, int row)
{
    QByteArray image = model.row(row).record;
    return int(fw::whatField(image.data(), Dct::people(), 1).number());
}

} // namespace

QList<int> shownIds(const fw::BrowseView *list)
{
    QList<int> ids;
    const auto *model = qobject_cast<const fw::BrowseModel *>(list->model());
    for (int i = 0; model && i < model->size(); ++i)
        ids << idOf(*model, i);
    return ids;
}

int highlightedId(const fw::BrowseView *list)
{
    const auto *model = qobject_cast<const fw::BrowseModel *>(list->model());
    const int row = list->currentIndex().row();
    // The view's row is checked against the model as well, so no highlight, or one past the end,
    // gives -1.
    return model && row >= 0 && row < model->size() ? idOf(*model, row) : -1;
}
