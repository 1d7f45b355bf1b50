/*
 * Prints the people as a paged report in last-name order, with a progress window and a preview.
 * Init prepares everything before the run starts: it opens the people relation, builds the window,
 * gives the process its key and progress controls, lays out the bands and hands process, report
 * and preview to the report manager. From then on each record the process takes prints one detail
 * band, whose values come from fields of the thread's people record buffer. That buffer is shared
 * with the caller, so a value needed for the whole run has to be copied out of it first.
 */
#include "people/PrintPEOKeyLastName.h"

#include "core/Globals.h"
#include "core/TableManagers.h"
#include "core/Thread.h"
#include "platform/framework/files/FieldRef.h"
#include "platform/framework/lists/StepStringClass.h"
#include "platform/framework/reports/PrintPreviewClass.h"
#include "platform/framework/reports/ProcessClass.h"
#include "platform/framework/reports/ReportLayout.h"
#include "platform/framework/reports/ReportManager.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/DialogUnits.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

QFont arial(int points, bool bold = false)
{
    return fw::windowFont(QStringLiteral("Arial"), points, bold);
}

// The process prints a detail line for every person it takes.
class ReportProcess : public fw::ProcessClass {
public:
    ReportProcess(fw::ReportLayout &report, const fw::ReportBand &detail) : m_report(report), m_detail(detail) { }

    // The base class takes the record first, and the detail line is printed whatever level it
    // returns. That level goes back unchanged, so printing does not alter how the run continues.
    fw::Level TakeRecord() override
    {
        const fw::Level l = ProcessClass::TakeRecord();
        m_report.print(m_detail);
        return l;
    }

private:
    fw::ReportLayout &m_report;
    const fw::ReportBand &m_detail;
};

class ThisWindow : public fw::ReportManager {
public:
    explicit ThisWindow(Thread &t) : ReportManager(t, t.Errors()), m_t(t), Previewer(t, t.Errors())
    {
        ProcedureName = QStringLiteral("PrintPEO:KeyLastName");
    }

    fw::Level Init() override;

private:
    void openProgressWindow();
    void layOutReport();
    // The buffer's field at that place, by reference (the record is packed).
    fw::Variable field(const void *at) const;

    Thread &m_t;
    fw::StepStringClass ProgressMgr;
    fw::ReportLayout REPORT;
    fw::ReportBand Detail;
    // Holds references to REPORT and Detail, so it stays declared after them: members are built in
    // this order and destroyed in reverse.
    ReportProcess ThisReport{REPORT, Detail};
    fw::PrintPreviewClass Previewer;
    QByteArray m_lastName; // the range: the last name in the buffer when the report was asked for

    QProgressBar *m_thermometer = nullptr;
    QLabel *m_userString = nullptr;
    QLabel *m_pctText = nullptr;
    QPushButton *m_cancel = nullptr;
};

// Finds the field by its address, so the pointer has to be that of a member of this thread's PEO
// buffer and not of a copy of the record.
fw::Variable ThisWindow::field(const void *at) const
{
    const fw::FileManager &file = *m_t.Access.people;
    return fw::Variable(file.Field(file.fieldNumber(at)));
}

fw::Level ThisWindow::Init()
{
    if (const fw::Level l = ReportManager::Init(); l != fw::Benign)
        return l;
    openRelation(*m_t.Relate.people);
    // The controls are null until this call, and both FirstField and ThisReport.Init below take
    // them.
    openProgressWindow();
    FirstField = m_thermometer;
    setTimer(10);

    ProgressMgr.Init(fw::StepStringClass::LettersAndDigits, false);
    const int lastName = m_t.Access.people->fieldNumber(&m_t.PEO.LASTNAME);
    ThisReport.Init(*m_t.Relate.people, m_pctText, m_thermometer, ProgressMgr, lastName, true);
    ThisReport.AddSortOrder(PEO::KeyLastName);

    AddItem(m_cancel, fw::RequestCancelled);
    layOutReport();
    // A different overload from the one called at the top: this one ties the process, the laid-out
    // report and the preview together.
    ReportManager::Init(ThisReport, REPORT, &Previewer);
    m_userString->clear();
    ThisReport.setQuickScan(true);

    SkipPreview = false;
    Previewer.SetINIManager(INIMgr);
    Previewer.AllowUserZoom = true;
    DeferWindow = 0;
    WaitCursor = true;
    // Under the process request the run is limited to one last name. The name is copied because
    // the fields printed are those of the same buffer, which changes as records are read; a range
    // reading PEO.LASTNAME directly would follow the current record. The lambda captures this
    // window, which owns ThisReport. The deferral set here replaces the 0 given above.
    if (OriginalRequest == fw::ProcessRecord) {
        DeferWindow = kDeferForever;
        m_lastName = m_t.PEO.LASTNAME.trimmed();
        ThisReport.AddRange(lastName, [this] { return m_lastName; });
    }
    return fw::Benign;
}

void ThisWindow::openProgressWindow()
{
    fw::WindowSpec design(QStringLiteral("ProgressWindow"), QStringLiteral("Progress..."), {142, 59});
    design.font = QApplication::font();
    design.mdiChild = false;
    design.resizable = false;
    createWindow(design);
    fw::Controls c(*this);
    m_thermometer = static_cast<QProgressBar *>(
        c.place(new QProgressBar, QStringLiteral("?Progress:Thermometer"), {15, 15, 111, 12}));
    m_thermometer->setRange(0, 100);
    // The bar draws no text of its own; the process is given m_pctText for that.
    m_thermometer->setTextVisible(false);
    m_userString = static_cast<QLabel *>(c.place(new QLabel, QStringLiteral("?Progress:UserString"), {0, 3, 141, 10}));
    m_userString->setAlignment(Qt::AlignCenter);
    m_pctText = static_cast<QLabel *>(c.place(new QLabel, QStringLiteral("?Progress:PctText"), {0, 30, 141, 10}));
    m_pctText->setAlignment(Qt::AlignCenter);
    m_cancel = c.button(QStringLiteral("?Progress:Cancel"), QStringLiteral("Cancel"), {45, 42, 50, 15});
    open();
}

// The page in thousandths of an inch.
void ThisWindow::layOutReport()
{
    // The areas meet without a gap: the header covers 1000 to 1540, the details 1540 to 9000, and
    // the footer starts at 9000. With rows 280 high, 26 whole rows (7280) fit into the 7460.
    // Changing one height means moving its neighbours too.
    REPORT.DetailArea = QRect(1000, 1540, 6000, 7460);
    const QFont text = arial(10);

    fw::ReportBand &header = REPORT.Header;
    header.at = QRect(1000, 1000, 6000, 540);
    header.addString(QStringLiteral("Print the people File by PEO:KeyLastName"), {0, 20, 6000, 220}, arial(10, true),
                     Qt::AlignHCenter | Qt::AlignTop);
    header.addBox({0, 260, 6000, 280}, QColor(192, 192, 192));
    // Three rules cut the 6000 width into four columns of 1500. Texts start 50 after a rule and
    // are 1400 wide, which leaves 50 free before the next. The detail band repeats these positions
    // so that its rules continue the header's.
    for (int x : {1500, 3000, 4500})
        header.addLine({x, 260, 0, 280});
    header.addString(QStringLiteral("Id"), {50, 310, 1400, 170}, text);
    header.addString(QStringLiteral("First Name"), {1550, 310, 1400, 170}, text);
    header.addString(QStringLiteral("Last Name"), {3050, 310, 1400, 170}, text);
    header.addString(QStringLiteral("Gender"), {4550, 310, 1400, 170}, text);

    Detail.at = QRect(0, 0, 6000, 280);
    for (int x : {1500, 3000, 4500})
        Detail.addLine({x, 0, 0, 280});
    Detail.AddField(field(&m_t.PEO.ID), QStringLiteral("@S10"), {50, 50, 1400, 170}, text);
    Detail.AddField(field(&m_t.PEO.FIRSTNAME), QStringLiteral("@S30"), {1550, 50, 1400, 170}, text);
    Detail.AddField(field(&m_t.PEO.LASTNAME), QStringLiteral("@S30"), {3050, 50, 1400, 170}, text);
    Detail.AddField(field(&m_t.PEO.GENDER), QStringLiteral("@S1"), {4550, 50, 1400, 170}, text);
    // Drawn on the band's lower edge, 280, so it separates this row from the next.
    Detail.addLine({50, 280, 5900, 0});

    fw::ReportBand &footer = REPORT.Footer;
    footer.at = QRect(1000, 9000, 6000, 219);
    footer.addPageNumber(QStringLiteral("pPage <<<#p"), {5250, 30, 700, 135}, arial(8));
}

} // namespace

namespace PrintPEO {

// The window lives in the coroutine's frame until Run has finished. The thread is held by
// reference across the suspension, so it must outlive the task.
QCoro::Task<> KeyLastName(Thread &t)
{
    ThisWindow window(t);
    co_await window.Run();
}

} // namespace PrintPEO
