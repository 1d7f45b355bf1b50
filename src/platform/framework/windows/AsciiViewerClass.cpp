/*
 * Shows a text file in a list while it is still being read. Init opens the file, reads a first
 * portion and leaves the rest to a zero-interval timer, which calls readOn until a read fails;
 * moves beyond the lines read so far make setLine read on at once. A right click travels through
 * the window as a key event and comes back to TakeEvent, which opens the popup menu. Kill undoes
 * Init and leaves the viewer detached, ready for another Init.
 */
#include "platform/framework/windows/AsciiViewerClass.h"

#include "platform/framework/messages/FailureMessages.h"
#include "platform/framework/messages/MessageIds.h"
#include "platform/framework/windows/AsciiViewerModel.h"
#include "platform/framework/windows/PopupAccessibility.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/FileDialog.h"

#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

namespace fw {

// The texts without "&" must match the keys in openPopup's action table; an entry without a match
// is shown but does nothing. Find and Print are disabled by their "~".
const char *const AsciiViewerClass::PopupText = "~&Find|~&Print|-|&Move{&Top|Page &Up|Page &Down|Bottom}|-|&Goto";

namespace {

// Records read in one idle turn once the first page shows.
constexpr int kRecordsPerTurn = 20000;
// Read inside Init, before the timer starts, so that the list has lines as soon as Init returns.
constexpr int kFirstRecords = 500;

// Builds a menu from a popup text: "|" between entries, "-" a separator,
// "~" before an entry disables it, "Title{...}" a submenu. Each entry runs
// the action given for its text without "&" and "~".
void buildMenu(QMenu *menu, const QString &text, qsizetype &pos,
               const std::map<QString, std::function<void()>> &actions)
{
    QString item;
    auto addItem = [&](QMenu *into) {
        // After a submenu's "}" the next "|" finds no text collected, as in "Bottom}|-|"; that
        // must not add a blank entry.
        if (item.isEmpty())
            return;
        if (item == QLatin1String("-")) {
            into->addSeparator();
        } else {
            const bool disabled = item.startsWith(QLatin1Char('~'));
            const QString shown = disabled ? item.mid(1) : item;
            QAction *a = into->addAction(shown);
            QString key = shown;
            key.remove(QLatin1Char('&'));
            a->setObjectName(key);
            a->setEnabled(!disabled);
            if (auto it = actions.find(key); it != actions.end() && !disabled)
                QObject::connect(a, &QAction::triggered, menu, it->second);
        }
        item.clear();
    };
    while (pos < text.size()) {
        const QChar c = text.at(pos++);
        if (c == QLatin1Char('|')) {
            addItem(menu);
        } else if (c == QLatin1Char('{')) {
            QMenu *sub = menu->addMenu(item);
            QString key = item;
            key.remove(QLatin1Char('&'));
            sub->setObjectName(key);
            item.clear();
            // The position is shared by reference: the inner call returns just past its "}", and
            // this loop goes on from there.
            buildMenu(sub, text, pos, actions);
        } else if (c == QLatin1Char('}')) {
            // The last entry of a submenu has no "|" behind it, so the brace adds it.
            addItem(menu);
            return;
        } else {
            item += c;
        }
    }
    // Likewise the last entry of the whole text, here "&Goto", ends with the text itself.
    addItem(menu);
}

} // namespace

AsciiViewerClass::AsciiViewerClass()
{
    // A zero interval fires whenever the event loop has no other events to handle, so the window
    // stays usable between portions.
    m_reader.setInterval(0);
    connect(&m_reader, &QTimer::timeout, this, [this] { readOn(kRecordsPerTurn); });
}

AsciiViewerClass::~AsciiViewerClass()
{
    Kill();
}

bool AsciiViewerClass::Init(drv::AsciiFile &file, char *line, Variable fileName, QTreeView *list, WindowManager &window)
{
    // Lets go of an earlier file and list first, so Init can be called again on the same viewer.
    // If this Init then fails, the viewer stays detached.
    Kill();
    if (fileName.text().trimmed().isEmpty()) {
        const QString chosen = rt::chooseFile(
            {QStringLiteral("Select an Ascii File"), QStringLiteral("Text files|*.Txt|All files|*.*"), {}, {}});
        if (chosen.isEmpty())
            return false;
        fileName.setText(chosen);
    }
    const QString name = fileName.text().trimmed();
    file.setName(name);
    if (const drv::Result r = file.open(drv::ReadOnly | drv::DenyNone); !r) {
        // The error is stored on the thread even when the window has no error handler to report
        // it.
        window.thread().lastError() = runtimeError(r);
        Errors errors = window.errors();
        if (errors) {
            errors.SetErrors();
            errors.SetFile(name);
            errors.throwCaptured(Msg::FileNotLoaded);
        }
        return false;
    }
    // Set only once the file is open. The file, the line buffer and the window belong to the
    // caller and must outlive their use here, which ends with Kill.
    m_file = &file;
    m_line = line;
    m_window = &window;
    m_list = list;
    m_model = new AsciiViewerModel(this);
    m_finished = false;
    // No row has this number, so the first line read gets measured.
    m_widthFor = -1;
    // Lets the view take one row's height for all, instead of measuring each row of a long file.
    list->setUniformRowHeights(true);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setHeaderHidden(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->header()->setStretchLastSection(false);
    list->setModel(m_model);
    // Mouse events of an item view arrive at its viewport, not at the view itself.
    list->viewport()->installEventFilter(this);
    readOn(kFirstRecords);
    if (m_model->lines() > 0)
        setLine(1);
    // A file of fewer than 500 records has already ended in the first readOn, and then the timer
    // is not needed.
    if (!m_finished)
        m_reader.start();
    return true;
}

void AsciiViewerClass::Kill()
{
    // The timer stops before the model and the file go, since readOn uses both. Every step tests
    // its pointer, so a second call, such as the destructor's after an explicit Kill, finds
    // nothing left to undo.
    m_reader.stop();
    if (m_goto)
        m_goto->close();
    if (m_popup)
        m_popup->close();
    if (m_list) {
        m_list->viewport()->removeEventFilter(this);
        // The list gives up the model before it is deleted, but a different model set on it
        // meanwhile is left alone.
        if (m_list->model() == m_model)
            m_list->setModel(nullptr);
    }
    delete m_model;
    m_model = nullptr;
    if (m_file)
        m_file->close();
    m_file = nullptr;
    m_line = nullptr;
    m_list = nullptr;
    m_window = nullptr;
    // Marks reading as over, so the loops in readAll and setLine cannot wait for lines from a file
    // that is gone.
    m_finished = true;
}

void AsciiViewerClass::readOn(int records)
{
    if (!m_file || m_finished)
        return;
    const std::size_t size = std::size_t(m_file->recordSize());
    for (int i = 0; i < records; ++i) {
        // A read that fails for any reason ends the file, as it ends the load run.
        if (!m_file->next(m_line)) {
            m_finished = true;
            break;
        }
        // The whole record size is passed each time, not the length of the text in the buffer.
        m_model->append(m_line, size);
    }
    m_model->publish();
    fitWidth();
    if (m_finished)
        m_reader.stop();
}

void AsciiViewerClass::readAll()
{
    // This blocks until the file ends; each pass either reads a full portion or sets m_finished,
    // which stops the loop.
    while (m_file && !m_finished)
        readOn(kRecordsPerTurn);
}

// One column, as wide as the longest line read (the list scrolls sideways to
// its end) and at least as wide as the list, so a highlighted line is a whole row.
void AsciiViewerClass::fitWidth()
{
    // Measuring text is skipped while the longest row is still the one measured last.
    if (!m_list || m_model->longestRow() == m_widthFor)
        return;
    m_widthFor = m_model->longestRow();
    const int text = m_list->fontMetrics().horizontalAdvance(m_model->line(m_widthFor))
        + 2 * m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    m_list->header()->resizeSection(0, std::max(text, m_list->viewport()->width()));
}

QMenu *AsciiViewerClass::popup() const
{
    return m_popup;
}

int AsciiViewerClass::Lines() const
{
    return m_model ? m_model->lines() : 0;
}

int AsciiViewerClass::currentLine() const
{
    // Lines count from 1 here, so 0 is free to mean that there is no current line.
    if (!m_list || !m_model || m_model->lines() == 0)
        return 0;
    const QModelIndex i = m_list->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

void AsciiViewerClass::setLine(int line)
{
    if (!m_list || !m_model)
        return;
    while (!m_finished && line > m_model->lines())
        readOn(std::max(kRecordsPerTurn, line - m_model->lines()));
    if (m_model->lines() == 0)
        return;
    // A number outside the file goes to the nearest end: with 120 lines, 200 selects row 119 and 0
    // selects row 0.
    const int row = std::clamp(line, 1, m_model->lines()) - 1;
    const QModelIndex i = m_model->index(row);
    m_list->setCurrentIndex(i);
    m_list->scrollTo(i);
}

int AsciiViewerClass::pageRows() const
{
    if (!m_list)
        return 1;
    // Without a row to measure, Qt gives -1 as the hint; the minimum of 1 keeps the division
    // valid. A viewport 300 high with rows of 18 gives 16.
    const int row = std::max(1, m_list->sizeHintForRow(0));
    return std::max(1, m_list->viewport()->height() / row);
}

void AsciiViewerClass::top()
{
    setLine(1);
}

void AsciiViewerClass::pageUp()
{
    setLine(std::max(1, currentLine() - pageRows()));
}

void AsciiViewerClass::pageDown()
{
    // No upper limit is needed, because setLine reads on as required and stops at the last line.
    setLine(currentLine() + pageRows());
}

void AsciiViewerClass::bottom()
{
    // The number of the last line is known only after everything has been read.
    readAll();
    setLine(Lines());
}

Level AsciiViewerClass::TakeEvent(const WindowEvent &event)
{
    if (!m_list || event.control != m_list)
        return Benign;
    if (event.event == Event::AlertKey && event.key == kMouseRightKey) {
        openPopup(m_popupAt);
        return Notify;
    }
    return Benign;
}

bool AsciiViewerClass::eventFilter(QObject *watched, QEvent *event)
{
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::RightButton && m_window) {
            // The posted key carries no position, so the place of the click is kept for TakeEvent.
            m_popupAt = e->globalPosition().toPoint();
            m_window->postKey(m_list, kMouseRightKey);
        }
    }
    // The event is only watched, not consumed, so the list still handles the click itself.
    return QObject::eventFilter(watched, event);
}

// The menu opens without waiting; a chosen entry acts when it is chosen.
void AsciiViewerClass::openPopup(const QPoint &global)
{
    if (m_popup)
        m_popup->close();
    QMenu *menu = newPopup(m_list);
    menu->setSeparatorsCollapsible(false);
    const std::map<QString, std::function<void()>> actions = {
        {QStringLiteral("Top"), [this] { top(); }},
        {QStringLiteral("Page Up"), [this] { pageUp(); }},
        {QStringLiteral("Page Down"), [this] { pageDown(); }},
        {QStringLiteral("Bottom"), [this] { bottom(); }},
        {QStringLiteral("Goto"), [this] { askGoto(); }},
    };
    qsizetype pos = 0;
    buildMenu(menu, QString::fromLatin1(PopupText), pos, actions);
    m_popup = menu;
    menu->popup(global);
}

QDialog *AsciiViewerClass::askGoto()
{
    if (!m_list)
        return nullptr;
    // While the dialog is open, another request gets the same one instead of a second.
    if (m_goto)
        return m_goto;
    auto *dialog = new QDialog(m_list->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(QStringLiteral("Goto"));
    dialog->setObjectName(QStringLiteral("GotoWindow"));
    auto *prompt = new QLabel(QStringLiteral("&Line No:"), dialog);
    prompt->setObjectName(QStringLiteral("?LINENO:PROMPT"));
    auto *number = new QSpinBox(dialog);
    number->setObjectName(QStringLiteral("?LINENO"));
    // The upper limit is not the line count, since the file may still be loading; setLine brings
    // the number into range.
    number->setRange(1, std::numeric_limits<int>::max());
    number->setValue(std::max(1, currentLine()));
    prompt->setBuddy(number);
    auto *go = new QPushButton(QStringLiteral("&Go"), dialog);
    go->setObjectName(QStringLiteral("?GO"));
    go->setToolTip(QStringLiteral("Go to selected Line"));
    go->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("?CANCEL"));
    cancel->setToolTip(QStringLiteral("Cancel GoTo operation"));
    // Positions follow the font's average character width: at 6 pixels the dialog is 150 by 60.
    const int unit = dialog->fontMetrics().averageCharWidth();
    prompt->setGeometry(unit, unit, 9 * unit, 2 * unit + 4);
    number->setGeometry(11 * unit, unit, 12 * unit, 2 * unit + 8);
    go->setGeometry(unit, 5 * unit, 11 * unit, 3 * unit + 6);
    cancel->setGeometry(13 * unit, 5 * unit, 11 * unit, 3 * unit + 6);
    dialog->setFixedSize(25 * unit, 9 * unit + 6);
    // The dialog's parent is the list's window, not the viewer, so the viewer could be deleted
    // first; the guarded pointer then reads as null.
    QPointer<AsciiViewerClass> self(this);
    connect(go, &QPushButton::clicked, dialog, [self, dialog, number] {
        if (self)
            self->setLine(number->value());
        dialog->accept();
    });
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    m_goto = dialog;
    // open() returns at once, so the caller gets a dialog still waiting for its answer. The
    // selected number is replaced by the first digit typed.
    dialog->open();
    number->setFocus();
    number->selectAll();
    return dialog;
}

} // namespace fw
