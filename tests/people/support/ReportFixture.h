#pragma once

// What the report suites share: the start and end of each test, the report
// run as the browse's Print runs it, what a page puts on paper (rendered
// through a recording paint device of 1000 dots an inch), and the preview's
// dialogs, INI sections and names.

#include "people/support/PeopleFixture.h"

#include "platform/framework/reports/PrintPreviewClass.h"
#include "platform/framework/reports/ReportPage.h"

#include <QAction>
#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

// What a page put on paper: its texts where their baselines start, its lines
// and its boxes, in thousandths of an inch.
struct DrawnText {
    QString text;
    QPointF at;
    qreal width;
    QFont font;
};
struct DrawnBox {
    QRectF rect;
    QColor fill;
};
struct DrawnPage {
    std::vector<DrawnText> texts;
    std::vector<QLineF> lines;
    std::vector<DrawnBox> boxes;

    // Texts that start at x (within a few thousandths), top to bottom, between the heights given.
    QStringList column(qreal x, qreal fromY, qreal toY) const;
    const DrawnText *find(const QString &text) const;
};

// The page as PaintReportPage puts it on paper.
DrawnPage render(const fw::ReportPage &page);

// Left edges of the columns on the paper: the detail area starts 1000 in.
constexpr qreal kIdLeft = 1050, kFirstLeft = 2550, kLastLeft = 4050, kGenderLeft = 5550, kFooterLeft = 6250;
constexpr qreal kDetailTop = 1540, kDetailBottom = 9000;

fw::PrintPreviewClass *openPreview();
bool progressWindowOnScreen();

// The report run as the browse's Print runs it: the last name in the buffer, the process request.
class RunningReport {
public:
    RunningReport(Thread &t, const QByteArray &lastName, int request = fw::ProcessRecord);
    ~RunningReport();

    // The preview, once it is open.
    fw::PrintPreviewClass *preview();
    QWidget *control(const char *name);
    template <typename T>
    T *control(const char *name)
    {
        return qobject_cast<T *>(control(name));
    }
    QAction *action(const char *name);
    // The text of a zone of the preview's status bar, from 1.
    QString statusZone(int zone);
    std::vector<DrawnPage> pages();
    bool ended() const { return m_task && m_task->isReady(); }
    bool waitEnd();
    // Leaves the preview without printing and waits for the report to end.
    bool close();

private:
    std::optional<QCoro::Task<>> m_task;
};

// People enough for the pages asked, all of one last name.
std::vector<Person> peopleForPages(int pages, const char *lastName);
// Pages in a PDF file, counted by their page objects.
int pdfPages(const QString &file);
// The lines of a section of traspaso.INI in the current directory, as the file holds them.
QStringList iniSection(const QString &section);
// The lines the window's placement should give its section.
QStringList placementLines(const QWidget *window, bool maximized);
// The focusable controls of a window that a screen reader would find without a name.
QStringList unnamedControls(QWidget *window, int &focusable);

// What every report suite starts each test with besides a people suite's:
// the INI manager on traspaso.INI in the scratch directory; and ends it
// with: the real print dialog back, no preview left open.
class ReportSuite : public PeopleSuite {
    Q_OBJECT

protected slots:
    void init();
    void cleanup();
};

// The newest window of the process, once it is an open dialog of that kind.
template <typename Dialog>
QPointer<Dialog> awaitDialog()
{
    Dialog *found = nullptr;
    (void)QTest::qWaitFor([&] {
        const auto open = fw::WindowManager::openWindows();
        found = open.empty() ? nullptr : dynamic_cast<Dialog *>(open.back());
        return found && found->isOpen();
    });
    return found;
}
