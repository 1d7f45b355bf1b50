// The people report's print preview as its user meets it: its texts and help
// texts, names for a screen reader, the zoom presets and a typed zoom, moving
// through the pages with its dialogs, and its placement and that of its
// pages dialog in the INI file.

#include "people/support/ReportFixture.h"

#include "core/Globals.h"
#include "platform/framework/reports/PrintPreviewDialogs.h"
#include "platform/framework/reports/PrintPreviewPane.h"
#include "platform/framework/windows/DialogUnits.h"
#include "platform/runtime/PrintDialog.h"

#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <functional>

// Something the user does in a running report.
using ReportStep = std::function<void(RunningReport &)>;
// Lets a std::function travel through a test data column and QFETCH, which work on registered meta
// types. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ReportStep)

class TestPreview : public ReportSuite {
    Q_OBJECT

private slots:
    void previewTexts_data();
    void previewTexts();
    void everyControlHasAName();
    void zoomPresets_data();
    void zoomPresets();
    void typedZoom();
    void aZoomShowsThePageFromItsTop_data();
    void aZoomShowsThePageFromItsTop();
    void movingThroughThePages();
    void placementKeptInTheIniFile();
    void pagesDialogPlacementKeptInTheIniFile();
};

void TestPreview::previewTexts_data()
{
    // What counts in a row depends on what the name turns out to be. For a menu only the title is
    // compared, for an action the text, help and enabled state, for a control the shown text and
    // the help. The enabled value in the rows of menus and controls is therefore just a filler.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("help");
    QTest::addColumn<bool>("enabled"); // of an action, when the preview opens on its first page
    QTest::newRow("file menu") << "?FILEMENU"
                               << "&File"
                               << "" << true;
    QTest::newRow("pages to print") << "?PAGESTOPRINT"
                                    << "Pa&ges to Print..."
                                    << "Select which pages to print" << true;
    QTest::newRow("print") << "?PRINT"
                           << "&Print"
                           << "Print the report" << true;
    QTest::newRow("save as") << "?SAVEAS"
                             << "&Save As..."
                             << "Save the report" << false;
    QTest::newRow("exit") << "?EXIT"
                          << "E&xit"
                          << "Exit without printing the report" << true;
    QTest::newRow("view menu") << "?VIEWMENU"
                               << "&View"
                               << "" << true;
    QTest::newRow("next") << "?NEXT"
                          << "&Next Page(s)"
                          << "View the next page or pages of the report" << true;
    // Disabled because the preview opens on page 1, which has nothing before it; Next is enabled
    // because six more pages follow.
    QTest::newRow("previous") << "?PREVIOUS"
                              << "&Previous Page(s)"
                              << "View the previous page or pages of the report" << false;
    QTest::newRow("jump") << "?JUMP"
                          << "&Jump to a page"
                          << "Jump to a specific page of the report" << true;
    QTest::newRow("change display") << "?CHANGEDISPLAY"
                                    << "&Change Display"
                                    << "Change the number of pages displayed" << true;
    QTest::newRow("zoom menu") << "?ZOOMMENU"
                               << "&Zoom"
                               << "" << true;
    // The toolbar buttons are expected with an empty text: the test reads text from labels, spin
    // boxes and combo boxes only, and leaves it empty for anything else.
    QTest::newRow("toolbar print") << "?TBARPRINT"
                                   << ""
                                   << "Print this report" << true;
    QTest::newRow("toolbar exit") << "?TBAREXIT"
                                  << ""
                                  << "Exit without printing the report" << true;
    QTest::newRow("toolbar zoom") << "?TBARZOOM"
                                  << ""
                                  << "Zoom in on a page of the report" << true;
    // The 7 in this help is the report's page count, so it must agree with the number of pages the
    // test builds.
    QTest::newRow("page prompt") << "?PAGEPROMPT"
                                 << "&Page:"
                                 << "Ingrese una página de 1 a 7" << true;
    QTest::newRow("page box") << "?CURRENTPAGE"
                              << "1"
                              << "Ingrese una página de 1 a 7" << true;
    QTest::newRow("across prompt") << "?ACROSSPROMPT"
                                   << "&Across:"
                                   << "Select the number of thumbnails in a row" << true;
    QTest::newRow("across box") << "?PAGESACROSS"
                                << "1"
                                << "Select the number of thumbnails in a row" << true;
    QTest::newRow("down prompt") << "?DOWNPROMPT"
                                 << "&Down:"
                                 << "Select the number of thumbnails in a column" << true;
    QTest::newRow("down box") << "?PAGESDOWN"
                              << "1"
                              << "Select the number of thumbnails in a column" << true;
    QTest::newRow("zoom prompt") << "?ZOOMPROMPT"
                                 << "Z&oom:"
                                 << "Set zoom to standard or user defined value" << true;
    // The list shows the tiled entry because that is the zoom a preview opens with.
    QTest::newRow("zoom list") << "?ZOOMLIST"
                               << "Organizar Páginas (Tile)"
                               << "Set zoom to standard or user defined value" << true;
}

void TestPreview::previewTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, help);
    QFETCH(bool, enabled);
    // The same last name goes to the people and to the report, so that the report covers the
    // people made here. The page count checked below is what the texts with 1 a 7 rest on.
    addPeople(*m_t, peopleForPages(7, "Mora"));
    RunningReport report(*m_t, "Mora");
    fw::PrintPreviewClass *preview = report.preview();
    QVERIFY(preview);
    QCOMPARE(preview->pageCount(), 7);
    QCOMPARE(preview->topLevel()->windowTitle(), QStringLiteral("Report Preview"));
    const QByteArray n = name.toLatin1();
    // The name is tried as a menu, then as an action, then as a widget; each lookup gives null
    // when the name is something else, and only a name that fails all three is an error.
    if (auto *menu = report.control<QMenu>(n.constData())) {
        QCOMPARE(menu->title(), text);
    } else if (QAction *action = report.action(n.constData())) {
        QCOMPARE(action->text(), text);
        QCOMPARE(action->statusTip(), help);
        QCOMPARE(action->isEnabled(), enabled);
    } else {
        QWidget *w = report.control(n.constData());
        QVERIFY2(w, n.constData());
        // Stays empty for a widget that is none of the three kinds below, which is what the rows
        // of the toolbar buttons expect.
        QString shown;
        if (auto *label = qobject_cast<QLabel *>(w))
            shown = label->text();
        else if (auto *spin = qobject_cast<QSpinBox *>(w))
            shown = spin->text();
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            shown = combo->currentText();
        QCOMPARE(shown, text);
        QCOMPARE(w->toolTip(), help);
        // The help shows in the status bar's first zone while the control has the focus.
        if (w->focusPolicy() & Qt::TabFocus) {
            // Labels are left out by the condition, as they take no focus with Tab. Their help is
            // checked as a tooltip only.
            w->setFocus();
            QTRY_COMPARE(report.statusZone(1), help);
        }
    }
}

void TestPreview::everyControlHasAName()
{
    addPeople(*m_t, peopleForPages(2, "Mora"));
    RunningReport report(*m_t, "Mora");
    fw::PrintPreviewClass *preview = report.preview();
    QVERIFY(preview);
    int focusable = 0;
    // The call returns the controls without a name and counts the focusable ones into its second
    // argument.
    QCOMPARE(unnamedControls(preview->window(), focusable), QStringList());
    // An empty list of unnamed controls would also come from a window where none were found; the
    // minimum count rules that out.
    QVERIFY(focusable >= 7);
    // And in each of the preview's dialogs.
    for (const char *action : {"?JUMP", "?CHANGEDISPLAY", "?PAGESTOPRINT"}) {
        report.action(action)->trigger();
        // The newest window is at the back of the list, so a back other than the preview means
        // that the dialog has arrived.
        QTRY_VERIFY(fw::WindowManager::openWindows().back() != preview);
        // The pointer turns null when the dialog is destroyed, which the end of the loop waits
        // for. Only then is the preview at the back again, as the next pass needs it to be.
        QPointer<fw::WindowManager> dialog = fw::WindowManager::openWindows().back();
        QTRY_VERIFY(dialog->isOpen());
        int inDialog = 0;
        QCOMPARE(unnamedControls(dialog->window(), inDialog), QStringList());
        QVERIFY(inDialog >= 2);
        // Closes the dialog without pressing any of its buttons, so one pass does not alter the
        // preview for the next.
        dialog->post(fw::Event::CloseWindow);
        QTRY_VERIFY(!dialog);
    }
}

void TestPreview::zoomPresets_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QPrintPreviewWidget::ZoomMode>("mode");
    QTest::addColumn<double>("factor"); // of a custom zoom
    using View = QPrintPreviewWidget;
    // The entry's text doubles as the row's name in the test report. The factor is compared for a
    // custom zoom only, so the two fitting modes pass 0.
    const auto row = [](int index, const QString &entry, const QString &status, View::ZoomMode mode, double factor) {
        QTest::newRow(entry.toUtf8().constData()) << index << entry << status << mode << factor;
    };
    // The index is the entry's place in the menu and in the list alike. The status text puts the
    // word Zoom in front: the entry 50% Zoom reads Zoom: 50% there, while the two fitting modes
    // keep their whole name.
    row(0, "Organizar Páginas (Tile)", "Zoom: Organizar Páginas (Tile)", View::FitInView, 0);
    row(1, "Ancho de Página", "Zoom: Ancho de Página", View::FitToWidth, 0);
    row(2, "50% Zoom", "Zoom: 50%", View::CustomZoom, 0.5);
    row(3, "75% Zoom", "Zoom: 75%", View::CustomZoom, 0.75);
    row(4, "100% Zoom", "Zoom: 100%", View::CustomZoom, 1);
    row(5, "200% Zoom", "Zoom: 200%", View::CustomZoom, 2);
    row(6, "300% Zoom", "Zoom: 300%", View::CustomZoom, 3);
}

void TestPreview::zoomPresets()
{
    QFETCH(int, index);
    QFETCH(QString, entry);
    QFETCH(QString, status);
    QFETCH(QPrintPreviewWidget::ZoomMode, mode);
    QFETCH(double, factor);
    addPeople(*m_t, peopleForPages(3, "Mora"));
    RunningReport report(*m_t, "Mora");
    QVERIFY(report.preview());
    auto *menu = report.control<QMenu>("?ZOOMMENU");
    auto *list = report.control<QComboBox>("?ZOOMLIST");
    // Menu and list are two ways to the same zoom, so they must have the same entries in the same
    // order.
    QCOMPARE(menu->actions().size(), 7);
    QCOMPARE(list->count(), 7);
    QCOMPARE(menu->actions().at(index)->text(), entry);
    QCOMPARE(list->itemText(index), entry);
    // Chosen from the menu, then from the list after another zoom.
    const int other = index == 4 ? 2 : 4;
    menu->actions().at(index)->trigger();
    QTRY_COMPARE(report.statusZone(3), status);
    QCOMPARE(list->currentText(), entry);
    QVERIFY(menu->actions().at(index)->isChecked());
    // A different zoom in between makes the second choice count: if the status still showed the
    // wanted text, the keys below would prove nothing. The other one is 100%, or 50% when 100% is
    // itself under test.
    menu->actions().at(other)->trigger();
    QTRY_VERIFY(report.statusZone(3) != status);
    list->setFocus();
    // Seven Ups reach the first of seven entries from wherever the list stands, and further Ups at
    // the top change nothing. From there index presses of Down land on the entry: for 200% that is
    // five, and none for the tiled one.
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(list, Qt::Key_Up);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTRY_COMPARE(report.statusZone(3), status);
    // The choice came from the list this time, yet the check mark in the menu has to follow it.
    QVERIFY(menu->actions().at(index)->isChecked());
    // Tiled pages fit their place; a zoom shows the one page at that size.
    QPrintPreviewWidget *view = report.preview()->window()->findChild<QPrintPreviewWidget *>();
    // A custom zoom is told by its factor. The fitting modes work theirs out from the window's
    // size, so there the mode is compared instead.
    if (mode == QPrintPreviewWidget::CustomZoom)
        QCOMPARE(view->zoomFactor(), factor);
    else
        QCOMPARE(view->zoomMode(), mode);
}

void TestPreview::typedZoom()
{
    addPeople(*m_t, peopleForPages(1, "Mora"));
    RunningReport report(*m_t, "Mora");
    QVERIFY(report.preview());
    auto *list = report.control<QComboBox>("?ZOOMLIST");
    list->setFocus();
    // With everything selected the typed digits replace the entry shown instead of being added to
    // it.
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), QStringLiteral("150"));
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(report.statusZone(3), QStringLiteral("Zoom: 150%"));
    // A bare number is taken as a percentage and written back in the form of the presets. Typed
    // 150 becomes 150% Zoom, and the view's factor is 150 / 100 = 1.5.
    QCOMPARE(list->currentText(), QStringLiteral("150% Zoom"));
    QCOMPARE(report.preview()->window()->findChild<QPrintPreviewWidget *>()->zoomFactor(), 1.5);
    // 150% is not among the presets, so none of the menu's entries may keep a check mark.
    for (QAction *a : report.control<QMenu>("?ZOOMMENU")->actions())
        QVERIFY(!a->isChecked());
    // No more than 16 characters are typed; text that is no zoom leaves the zoom as it was.
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), QStringLiteral("12345678901234567890"));
    // Twenty digits were sent and the last four are dropped. Return is not pressed here, so this
    // number is not put to use as a zoom.
    QCOMPARE(list->currentText().size(), 16);
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), QStringLiteral("grande"));
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    // Return on a word puts the text of the zoom in force back into the list, and the status zone
    // keeps showing it.
    QTRY_COMPARE(list->currentText(), QStringLiteral("150% Zoom"));
    QCOMPARE(report.statusZone(3), QStringLiteral("Zoom: 150%"));
}

void TestPreview::aZoomShowsThePageFromItsTop_data()
{
    QTest::addColumn<ReportStep>("zoom");
    // Builds a step that triggers the named action later, when the test runs the row. It keeps
    // only the pointer to the name, which holds because the names passed in are string literals
    // and live as long as the program.
    const auto menuEntry = [](const char *name) {
        return ReportStep([name](RunningReport &r) { r.action(name)->trigger(); });
    };
    // The menu's action names count from 1, one more than the index used in the preset rows:
    // ?ZOOM:5 is the entry at index 4, 100%.
    QTest::newRow("100% from the zoom menu") << menuEntry("?ZOOM:5");
    QTest::newRow("300% from the zoom menu") << menuEntry("?ZOOM:7");
    QTest::newRow("page width from the zoom menu") << menuEntry("?ZOOM:2");
    // Declared as a ReportStep and not with auto, because the value put into a row must have
    // exactly the column's type, and a lambda has a type of its own.
    const ReportStep zoomButton = [](RunningReport &r) { r.control<QToolButton>("?TBARZOOM")->click(); };
    QTest::newRow("the zoom button") << zoomButton;
}

// Zoomed in, the user starts reading at the title, not in the middle of the page.
void TestPreview::aZoomShowsThePageFromItsTop()
{
    QFETCH(ReportStep, zoom);
    addPeople(*m_t, peopleForPages(3, "Mora"));
    RunningReport report(*m_t, "Mora");
    fw::PrintPreviewClass *preview = report.preview();
    QVERIFY(preview);
    // Zoom from page 2 and not from page 1, so that a zoom that went back to the start of the
    // report would be noticed.
    report.action("?NEXT")->trigger();
    QTRY_COMPARE(preview->pane()->shownPages(), std::vector<int>{2});
    zoom(report);
    // The zoom takes effect through the event loop. The checks that follow would otherwise look at
    // the tiled view, which shows the same single page.
    QTRY_VERIFY(preview->zoom() != fw::kZoomTiled);
    QCOMPARE(preview->pane()->shownPages(), std::vector<int>{2});
    QGraphicsView *view = nullptr;
    // The preview may hold more than one graphics view; the one on screen is the one the user
    // reads.
    for (QGraphicsView *v : preview->window()->findChildren<QGraphicsView *>()) {
        if (v->isVisible())
            view = v;
    }
    QVERIFY(view);
    // The paper's top left corner is in sight, the title just below it. The scene holds the one page shown.
    const auto pageCornerInSight = [view] {
        // One item in the scene means one page. The visible part of the view is mapped into scene
        // coordinates, where the page's own position can be compared with it. The tested point
        // lies one unit inside the paper, so a corner exactly on the edge of the view still counts
        // as seen.
        const QList<QGraphicsItem *> pages = view->scene()->items();
        const QRectF seen = view->mapToScene(view->viewport()->rect()).boundingRect();
        return pages.size() == 1 && seen.contains(pages.front()->scenePos() + QPointF(1, 1));
    };
    QTRY_VERIFY(pageCornerInSight());
    // Look once more after a pause: a late layout could still scroll the view away from the corner
    // after the first check had passed.
    QTest::qWait(50);
    QVERIFY(pageCornerInSight());
}

void TestPreview::movingThroughThePages()
{
    addPeople(*m_t, peopleForPages(7, "Mora"));
    RunningReport report(*m_t, "Mora");
    fw::PrintPreviewClass *preview = report.preview();
    QVERIFY(preview);
    fw::PrintPreviewPane *pane = preview->pane();
    auto *page = report.control<QSpinBox>("?CURRENTPAGE");
    QCOMPARE(pane->shownPages(), std::vector<int>{1});
    report.action("?NEXT")->trigger();
    QTRY_COMPARE(pane->shownPages(), std::vector<int>{2});
    // The page box has to follow the pane when the move comes from the menu.
    QCOMPARE(page->value(), 2);
    // Two across and two down: four pages a screen, and Next moves by four.
    report.action("?CHANGEDISPLAY")->trigger();
    QPointer<fw::PreviewDisplayDialog> display = awaitDialog<fw::PreviewDisplayDialog>();
    QVERIFY(display);
    QCOMPARE(display->topLevel()->windowTitle(), QStringLiteral("Change the Report Display"));
    QCOMPARE(display->window()->findChild<QGroupBox *>()->title(), QStringLiteral("Pages Displayed"));
    controlOf<QSpinBox>(display, "?ACROSS")->setValue(2);
    controlOf<QSpinBox>(display, "?DOWN")->setValue(2);
    controlOf<QPushButton>(display, "?OK")->click();
    // The screen keeps page 2 as its first page and fills up from there: 2 x 2 pages give 2 to 5.
    QTRY_COMPARE(pane->shownPages(), (std::vector<int>{2, 3, 4, 5}));
    QCOMPARE(report.control<QSpinBox>("?PAGESACROSS")->value(), 2);
    report.action("?NEXT")->trigger();
    // Four further than 2 is 6, and only 6 and 7 are left, so the last screen is not full. Next
    // has nowhere to go from here; Previous takes four off again and is back at 2.
    QTRY_COMPARE(pane->shownPages(), (std::vector<int>{6, 7}));
    QVERIFY(!report.action("?NEXT")->isEnabled());
    report.action("?PREVIOUS")->trigger();
    QTRY_COMPARE(pane->shownPages(), (std::vector<int>{2, 3, 4, 5}));
    // The page box.
    page->setFocus();
    page->selectAll();
    QTest::keyClicks(page, QStringLiteral("4"));
    QTest::keyClick(page, Qt::Key_Return);
    // The page typed becomes the first of the screen, and 4 to 7 just fills the four places.
    QTRY_COMPARE(pane->shownPages(), (std::vector<int>{4, 5, 6, 7}));
    // Jump: a page outside the report is refused, the page typed then shows alone under the zoom button.
    report.action("?JUMP")->trigger();
    QPointer<fw::PreviewJumpDialog> jump = awaitDialog<fw::PreviewJumpDialog>();
    QVERIFY(jump);
    QCOMPARE(jump->topLevel()->windowTitle(), QStringLiteral("Jump to a Report Page"));
    auto *entry = controlOf<QLineEdit>(jump, "?PAGE");
    QCOMPARE(entry->toolTip(), QStringLiteral("Select a page of the report"));
    QCOMPARE(controlOf<QPushButton>(jump, "?OK")->toolTip(), QStringLiteral("Jump to the selected page"));
    QCOMPARE(controlOf<QPushButton>(jump, "?CANCEL")->toolTip(), QStringLiteral("Cancel this selection"));
    QCOMPARE(entry->maxLength(), 5);
    entry->setFocus();
    entry->selectAll();
    // The report has 7 pages, so 9 is out of range. OK must then leave the dialog open, and the
    // same dialog is used again for the valid page 6.
    QTest::keyClicks(entry, QStringLiteral("9"));
    controlOf<QPushButton>(jump, "?OK")->click();
    // A dialog that stays open gives nothing to wait for, so time is allowed for a close that
    // should not come.
    QTest::qWait(50);
    QVERIFY(jump->isOpen());
    entry->selectAll();
    QTest::keyClicks(entry, QStringLiteral("6"));
    controlOf<QPushButton>(jump, "?OK")->click();
    QTRY_COMPARE(pane->shownPages(), (std::vector<int>{6, 7}));
    report.control<QToolButton>("?TBARZOOM")->click();
    // The zoom button shows the first page of the screen alone at 100%. The number of pages across
    // means nothing while a single page is shown, so its box is disabled.
    QTRY_COMPARE(pane->shownPages(), std::vector<int>{6});
    QCOMPARE(report.statusZone(3), QStringLiteral("Zoom: 100%"));
    QVERIFY(!report.control("?PAGESACROSS")->isEnabled());
    report.control<QToolButton>("?TBARZOOM")->click();
    // A second click goes back to the tiles with the two by two display still in force, so 6 and 7
    // are on screen again.
    QTRY_COMPARE(pane->shownPages(), (std::vector<int>{6, 7}));
}

void TestPreview::placementKeptInTheIniFile()
{
    addPeople(*m_t, peopleForPages(1, "Mora"));
    // Kept outside the blocks because the second one compares with it. Each block opens and closes
    // a report of its own, and what the INI file says at the end of one is the starting point of
    // the next, so their order matters.
    QRect placed;
    {
        RunningReport report(*m_t, "Mora");
        QWidget *window = report.preview()->topLevel();
        window->setGeometry(QRect(120, 90, 700, 500));
        // Read back instead of reusing the rectangle asked for, since the window system may grant
        // a slightly different one.
        placed = window->geometry();
        const QStringList expected = placementLines(window, false);
        QVERIFY(report.close());
        QCOMPARE(iniSection(QStringLiteral("_PreviewWindow_")), expected);
    }
    {
        // Opened again where it was; closed maximised, it keeps no position.
        RunningReport report(*m_t, "Mora");
        QWidget *window = report.preview()->topLevel();
        const fw::DialogUnits du(window);
        // The place may differ by one dialog unit across or down; the exact pixel is not required.
        // The units come from the window itself, so the tolerance follows its font.
        QVERIFY(std::abs(window->x() - placed.x()) <= du.x(1) && std::abs(window->width() - placed.width()) <= du.x(1));
        QVERIFY(std::abs(window->y() - placed.y()) <= du.y(1)
                && std::abs(window->height() - placed.height()) <= du.y(1));
        window->showMaximized();
        // The window system may carry out the change of state later, so it is waited for; closing
        // earlier could record the old state.
        QTRY_VERIFY(window->isMaximized());
        QVERIFY(report.close());
        QCOMPARE(iniSection(QStringLiteral("_PreviewWindow_")), placementLines(window, true));
    }
    {
        // Maximised again; closed minimised, it keeps no position either.
        RunningReport report(*m_t, "Mora");
        QWidget *window = report.preview()->topLevel();
        // Nothing in this block maximised the window: the state comes from what the previous block
        // left in the INI file.
        QVERIFY(window->isMaximized());
        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
        QVERIFY(report.close());
        // The section is spelled out here: just the two flags and no position. Maximize is No
        // although the window had been opened maximised, because the state at closing is what
        // counts.
        QCOMPARE(iniSection(QStringLiteral("_PreviewWindow_")), (QStringList{"Maximize=No", "Minimize=Yes"}));
    }
    {
        // A preview left minimised opens in sight, or the browse would seem to hang.
        RunningReport report(*m_t, "Mora");
        QWidget *window = report.preview()->topLevel();
        // The file still says Minimize=Yes, and that is not followed on opening. Maximize=No is,
        // so a normal visible window is expected.
        QVERIFY(!window->isMinimized() && !window->isMaximized() && window->isVisible());
    }
}

void TestPreview::pagesDialogPlacementKeptInTheIniFile()
{
    addPeople(*m_t, peopleForPages(2, "Mora"));
    RunningReport report(*m_t, "Mora");
    QVERIFY(report.preview());
    report.action("?PAGESTOPRINT")->trigger();
    QPointer<fw::PreviewPagesDialog> dialog = awaitDialog<fw::PreviewPagesDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->topLevel()->windowTitle(), QStringLiteral("Pages to Print"));
    QCOMPARE(controlOf<QLabel>(dialog, "?PAGES:PROMPT")->text(), QStringLiteral("&Pages to Print:"));
    QCOMPARE(controlOf<QPushButton>(dialog, "?RESET")->text(), QStringLiteral("&Reset"));
    QCOMPARE(controlOf<QPushButton>(dialog, "?OK")->text(), QStringLiteral("&Ok"));
    QCOMPARE(controlOf<QPushButton>(dialog, "?CANCEL")->text(), QStringLiteral("&Cancel"));
    auto *entry = controlOf<QLineEdit>(dialog, "?PAGES");
    QCOMPARE(entry->maxLength(), 255);
    // A page outside the report is refused; Reset gives every page again.
    entry->setFocus();
    entry->selectAll();
    // Page 1 exists but page 5 does not, in a report of two pages. One wrong page is enough for
    // the whole entry to be refused, and the dialog stays open.
    QTest::keyClicks(entry, QStringLiteral("1,5"));
    controlOf<QPushButton>(dialog, "?OK")->click();
    QTest::qWait(50);
    QVERIFY(dialog->isOpen());
    controlOf<QPushButton>(dialog, "?RESET")->click();
    // Reset writes the full range of this report, from page 1 to its last page, 2.
    QTRY_COMPARE(entry->text(), QStringLiteral("1-2"));
    // Moved only now, after the tries with OK and Reset. The lines expected in the INI file are
    // taken at the new place while the dialog is still open.
    dialog->topLevel()->move(200, 150);
    const QStringList expected = placementLines(dialog->topLevel(), false);
    controlOf<QPushButton>(dialog, "?CANCEL")->click();
    QTRY_VERIFY(!dialog);
    // The placement is kept even though the dialog was cancelled: Cancel gives up the choice of
    // pages, not the place of the window.
    QTRY_COMPARE(iniSection(QStringLiteral("_PreviewAskPagesWindow_")), expected);
    report.action("?PAGESTOPRINT")->trigger();
    QPointer<fw::PreviewPagesDialog> again = awaitDialog<fw::PreviewPagesDialog>();
    QVERIFY(again);
    // The second dialog was not moved by the test, so the same lines mean that it took its place
    // from what the first one stored.
    QCOMPARE(placementLines(again->topLevel(), false), expected);
    controlOf<QPushButton>(again, "?CANCEL")->click();
    QTRY_VERIFY(!again);
}

// Supplies the main function that runs the slots above with a QApplication. The generated moc file
// has to be included after it because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
