// The people report as the browse runs it: the people of one last name in
// key order, pages of 26 lines with their header and footer, nobody found,
// the hidden progress and the wait cursor, the preview's texts, zooms,
// pages and dialogs, its placement in the INI file, printing to a PDF file.

#include "people/support/PeopleFixture.h"

#include "core/Globals.h"
#include "people/PrintPEOKeyLastName.h"
#include "platform/framework/windows/DialogUnits.h"
#include "platform/framework/windows/PrintPreviewClass.h"
#include "platform/framework/windows/PrintPreviewDialogs.h"
#include "platform/framework/windows/PrintPreviewPane.h"
#include "platform/framework/windows/ReportPage.h"
#include "platform/runtime/PrintDialog.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTextItem>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <optional>

namespace {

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
    QStringList column(qreal x, qreal fromY, qreal toY) const
    {
        std::vector<const DrawnText *> found;
        for (const DrawnText &t : texts) {
            if (std::abs(t.at.x() - x) < 5 && t.at.y() > fromY && t.at.y() < toY)
                found.push_back(&t);
        }
        std::sort(found.begin(), found.end(), [](auto *a, auto *b) { return a->at.y() < b->at.y(); });
        QStringList out;
        for (const DrawnText *t : found)
            out << t->text;
        return out;
    }
    const DrawnText *find(const QString &text) const
    {
        for (const DrawnText &t : texts) {
            if (t.text == text)
                return &t;
        }
        return nullptr;
    }
};

// A paint device of 1000 dots an inch that keeps what is drawn on it.
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) { }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &changed) override
    {
        if (changed.state() & DirtyTransform)
            m_transform = changed.transform();
        if (changed.state() & DirtyBrush)
            m_brush = changed.brush();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        page.texts.push_back({item.text(), m_transform.map(p), item.width(), item.font()});
    }
    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            page.lines.push_back(m_transform.map(lines[i]));
    }
    void drawLines(const QLine *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            page.lines.push_back(m_transform.map(QLineF(lines[i])));
    }
    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            page.boxes.push_back(
                {m_transform.mapRect(rects[i]), m_brush.style() == Qt::NoBrush ? QColor() : m_brush.color()});
    }
    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRectF r(rects[i]);
            drawRects(&r, 1);
        }
    }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
    Type type() const override { return User; }

    DrawnPage page;

private:
    QTransform m_transform;
    QBrush m_brush;
};

class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &m_engine; }
    DrawnPage &page() { return m_engine.page; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return 8500;
        case PdmHeight:
            return 11000;
        case PdmWidthMM:
            return 216;
        case PdmHeightMM:
            return 279;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 1000;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    mutable RecordingEngine m_engine;
};

DrawnPage render(const fw::ReportPage &page)
{
    RecordingDevice device;
    QPainter painter(&device);
    fw::PaintReportPage(painter, page);
    painter.end();
    return device.page();
}

// Left edges of the columns on the paper: the detail area starts 1000 in.
constexpr qreal kIdLeft = 1050, kFirstLeft = 2550, kLastLeft = 4050, kGenderLeft = 5550, kFooterLeft = 6250;
constexpr qreal kDetailTop = 1540, kDetailBottom = 9000;

fw::PrintPreviewClass *openPreview()
{
    for (fw::WindowManager *w : fw::WindowManager::OpenWindows()) {
        if (auto *p = dynamic_cast<fw::PrintPreviewClass *>(w); p && p->isOpen())
            return p;
    }
    return nullptr;
}

bool progressWindowOnScreen()
{
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        if (w->isVisible() && w->title() == QStringLiteral("Progress..."))
            return true;
    }
    return false;
}

// The report run as the browse's Print runs it: the last name in the buffer, the process request.
class RunningReport {
public:
    RunningReport(Thread &t, const QByteArray &lastName, int request = fw::ProcessRecord) : m_t(t)
    {
        t.PEO.LASTNAME = lastName;
        t.GlobalRequest = static_cast<unsigned char>(request);
        m_task.emplace(PrintPEO::KeyLastName(t));
    }
    ~RunningReport() { close(); }

    fw::PrintPreviewClass *preview()
    {
        if (!QTest::qWaitFor([] { return openPreview() != nullptr; }))
            return nullptr;
        return openPreview();
    }
    QWidget *control(const char *name)
    {
        fw::PrintPreviewClass *p = preview();
        return p ? p->window()->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
    }
    template <typename T>
    T *control(const char *name)
    {
        return qobject_cast<T *>(control(name));
    }
    QAction *action(const char *name)
    {
        fw::PrintPreviewClass *p = preview();
        return p ? p->window()->findChild<QAction *>(QString::fromLatin1(name)) : nullptr;
    }
    std::vector<DrawnPage> pages()
    {
        std::vector<DrawnPage> out;
        if (fw::PrintPreviewClass *p = preview()) {
            for (const fw::ReportPage &page : p->report()->pages())
                out.push_back(render(page));
        }
        return out;
    }
    bool ended() const { return m_task && m_task->isReady(); }
    bool waitEnd()
    {
        return QTest::qWaitFor([this] { return ended(); });
    }
    bool close()
    {
        if (!m_task || ended())
            return true;
        if (openPreview()) {
            if (auto *exit = control<QToolButton>("?TBAREXIT"))
                exit->click();
        }
        return waitEnd();
    }

private:
    Thread &m_t;
    std::optional<QCoro::Task<>> m_task;
};

std::vector<Person> people(std::initializer_list<Person> list)
{
    return std::vector<Person>(list);
}

// Pages in a PDF file, counted by their page objects.
int pdfPages(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(page));
}

// The lines of a section of the INI file, as the file holds them.
QStringList iniSection(const QString &section)
{
    QFile f(QStringLiteral("traspaso.INI"));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no file>")};
    QStringList out;
    bool in = false;
    for (const QString &line : QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1Char('[')))
            in = line == QLatin1Char('[') + section + QLatin1Char(']');
        else if (in && !line.isEmpty())
            out << line;
    }
    return out;
}

QStringList placementLines(const QWidget *window, bool maximized)
{
    QStringList lines{maximized ? "Maximize=Yes" : "Maximize=No", "Minimize=No"};
    if (maximized)
        return lines;
    const fw::DialogUnits du(window);
    const QRect g = window->geometry();
    lines << QStringLiteral("XPos=%1").arg(du.toX(g.x())) << QStringLiteral("YPos=%1").arg(du.toY(g.y()))
          << QStringLiteral("Width=%1").arg(du.toX(g.width())) << QStringLiteral("Height=%1").arg(du.toY(g.height()));
    return lines;
}

// People enough for the pages asked, all of one last name.
std::vector<Person> peopleForPages(int pages, const char *lastName)
{
    std::vector<Person> table;
    for (int i = 0; i < pages * 26; ++i)
        table.push_back({i + 1, "Nombre", lastName, "F"});
    return table;
}

// The newest window of the process, once it is a dialog of that kind.
template <typename Dialog>
QPointer<Dialog> awaitDialog()
{
    Dialog *found = nullptr;
    (void)QTest::qWaitFor([&] {
        const auto open = fw::WindowManager::OpenWindows();
        found = open.empty() ? nullptr : dynamic_cast<Dialog *>(open.back());
        return found && found->isOpen();
    });
    return found;
}

// The focusable controls of a window that a screen reader would find without a name.
QStringList unnamedControls(QWidget *window, int &focusable)
{
    QStringList unnamed;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || w->focusProxy())
            continue;
        // The parts of a spin box or a drop-down are reached through it.
        if (qobject_cast<QAbstractSpinBox *>(w->parentWidget()) || qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        ++focusable;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                  : w->objectName());
    }
    return unnamed;
}

QString statusZone(RunningReport &r, int zone)
{
    auto *label = r.control<QLabel>(QStringLiteral("?STATUS:%1").arg(zone).toLatin1().constData());
    return label ? label->text() : QStringLiteral("<no zone>");
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InitServices(); }
    void init()
    {
        m_cwd = std::make_unique<ScratchDir>();
        m_t = NewThread();
        INIMgr.Init(QStringLiteral("./traspaso.INI"), fw::INIClass::IniFile);
    }
    void cleanup()
    {
        rt::SetPrintDialogHandler({});
        QTRY_VERIFY(!openPreview());
        INIMgr.Kill();
        m_t.reset();
        m_cwd.reset();
    }

    void printsThePeopleOfTheLastNameInKeyOrder_data();
    void printsThePeopleOfTheLastNameInKeyOrder();
    void detailLineAsDesigned();
    void twentySeventhPersonGoesOnASecondPage();
    void nobodyOfThatNameSaysSoAndShowsNoPreview();
    void progressStaysHiddenBehindTheWaitCursor();
    void printsToAPdfFile_data();
    void printsToAPdfFile();
    void cancelStopsTheRunWithoutAPreview();
    void previewTexts_data();
    void previewTexts();
    void everyControlHasAName();
    void zoomPresets_data();
    void zoomPresets();
    void typedZoom();
    void movingThroughThePages();
    void placementKeptInTheIniFile();
    void pagesDialogPlacementKeptInTheIniFile();

private:
    std::unique_ptr<ScratchDir> m_cwd;
    std::unique_ptr<Thread> m_t;
};

void TestReport::printsThePeopleOfTheLastNameInKeyOrder_data()
{
    QTest::addColumn<std::vector<Person>>("table");
    QTest::addColumn<QByteArray>("lastName");
    QTest::addColumn<QStringList>("ids");

    const auto others = people({{1, "Ana", "Zapata", "F"}, {2, "Luis", "Abad", "M"}, {4, "Eva", "Garcia Lopez", "F"}});
    auto three = others;
    for (Person p : people({{9, "Juan", "Garcia", "M"}, {3, "Rosa", "Garcia", "F"}, {6, "Pedro", "Garcia", "M"}}))
        three.push_back(p);
    // People of one last name follow each other in the order they were added.
    QTest::newRow("three of one last name among others") << three << QByteArray("Garcia") << QStringList{"9", "3", "6"};
    QTest::newRow("a last name nobody else has") << others << QByteArray("Abad") << QStringList{"2"};
    QTest::newRow("the same name in other letters' case")
        << people({{1, "Ana", "PEREZ", "F"}, {2, "Luis", "perez", "M"}, {3, "Eva", "Pereza", "F"}})
        << QByteArray("Perez") << QStringList{"1", "2"};
    QTest::newRow("quotes and percent are plain text") << people({{1, "Ana", "O'Hara", "F"},
                                                                  {2, "Luis", "O'Hara%", "M"},
                                                                  {3, "Eva", "O'Haraz", "F"},
                                                                  {4, "Rui", "O\"Hara", "M"}})
                                                       << QByteArray("O'Hara%") << QStringList{"2"};
    QTest::newRow("underscore and backslash are plain text")
        << people({{1, "Ana", "A_B\\C", "F"}, {2, "Luis", "AXB\\C", "M"}, {3, "Eva", "A_B\\\\C", "F"}})
        << QByteArray("A_B\\C") << QStringList{"1"};
}

void TestReport::printsThePeopleOfTheLastNameInKeyOrder()
{
    QFETCH(std::vector<Person>, table);
    QFETCH(QByteArray, lastName);
    QFETCH(QStringList, ids);
    AddPeople(*m_t, table);
    RunningReport report(*m_t, lastName);
    QVERIFY(report.preview());
    const std::vector<DrawnPage> pages = report.pages();
    QCOMPARE(pages.size(), std::size_t(1));
    QCOMPARE(pages[0].column(kIdLeft, kDetailTop, kDetailBottom), ids);
    for (const QString &name : pages[0].column(kLastLeft, kDetailTop, kDetailBottom))
        QCOMPARE(name.toUpper(), QString::fromLatin1(lastName).toUpper());
    QVERIFY(report.close());
    QCOMPARE(int(m_t->GlobalResponse), int(fw::RequestCompleted));
}

void TestReport::detailLineAsDesigned()
{
    // Windows-1252, as the records hold it.
    AddPeople(*m_t,
              people({{1234567,
                       "Mar\xED"
                       "a Jos\xE9 Fern\xE1"
                       "ndez",
                       "Ib\xE1\xF1"
                       "ez",
                       "F"}}));
    RunningReport report(*m_t,
                         "Ib\xE1\xF1"
                         "ez");
    QVERIFY(report.preview());
    const DrawnPage page = report.pages().at(0);
    // Header: the title bold and centred over the detail area, the grey box, the headings over it.
    const DrawnText *title = page.find(QStringLiteral("Print the people File by PEO:KeyLastName"));
    QVERIFY(title);
    QVERIFY(title->font.bold());
    QVERIFY(std::abs(title->at.x() + title->width / 2 - 4000) < 5);
    QVERIFY(title->at.y() > 1020 && title->at.y() < 1240);
    bool greyBox = false;
    for (const DrawnBox &b : page.boxes)
        greyBox = greyBox || (b.fill == QColor(192, 192, 192) && b.rect.toRect() == QRect(1000, 1260, 6000, 280));
    QVERIFY(greyBox);
    QCOMPARE(page.column(kIdLeft, 1260, 1540), QStringList{"Id"});
    QCOMPARE(page.column(kFirstLeft, 1260, 1540), QStringList{"First Name"});
    QCOMPARE(page.column(kLastLeft, 1260, 1540), QStringList{"Last Name"});
    QCOMPARE(page.column(kGenderLeft, 1260, 1540), QStringList{"Gender"});
    // The line: every field in its column, with its rules and its underline.
    QCOMPARE(page.column(kIdLeft, kDetailTop, kDetailBottom), QStringList{"1234567"});
    QCOMPARE(page.column(kFirstLeft, kDetailTop, kDetailBottom), QStringList{"María José Fernández"});
    QCOMPARE(page.column(kLastLeft, kDetailTop, kDetailBottom), QStringList{"Ibáñez"});
    QCOMPARE(page.column(kGenderLeft, kDetailTop, kDetailBottom), QStringList{"F"});
    for (qreal x : {2500, 4000, 5500}) {
        QVERIFY(std::count(page.lines.begin(), page.lines.end(), QLineF(x, 1260, x, 1540)));
        QVERIFY(std::count(page.lines.begin(), page.lines.end(), QLineF(x, 1540, x, 1820)));
    }
    QVERIFY(std::count(page.lines.begin(), page.lines.end(), QLineF(1050, 1820, 6950, 1820)));
    const DrawnText *footer = page.find(QStringLiteral("Page    1"));
    QVERIFY(footer);
    QCOMPARE(footer->at.x(), kFooterLeft);
    QCOMPARE(footer->font.pointSize(), 8);
    QVERIFY(!footer->font.bold());
}

void TestReport::twentySeventhPersonGoesOnASecondPage()
{
    std::vector<Person> table;
    static QByteArray firsts[30];
    for (int i = 0; i < 27; ++i) {
        firsts[i] = "Nombre " + QByteArray::number(i + 1);
        table.push_back({i + 1, firsts[i].constData(), "Lopez", i % 2 ? "F" : "M"});
    }
    table.push_back({100, "Otro", "Lopeza", "M"});
    AddPeople(*m_t, table);
    RunningReport report(*m_t, "Lopez");
    QVERIFY(report.preview());
    const std::vector<DrawnPage> pages = report.pages();
    QCOMPARE(pages.size(), std::size_t(2));
    QStringList firstPage;
    for (int i = 1; i <= 26; ++i)
        firstPage << QString::number(i);
    QCOMPARE(pages[0].column(kIdLeft, kDetailTop, kDetailBottom), firstPage);
    QCOMPARE(pages[1].column(kIdLeft, kDetailTop, kDetailBottom), QStringList{"27"});
    // The lines go down the area 280 apart; the second page starts at the top again.
    std::vector<qreal> baselines;
    for (const DrawnText &t : pages[0].texts) {
        if (std::abs(t.at.x() - kIdLeft) < 5 && t.at.y() > kDetailTop)
            baselines.push_back(t.at.y());
    }
    std::sort(baselines.begin(), baselines.end());
    for (std::size_t i = 1; i < baselines.size(); ++i)
        QVERIFY(std::abs(baselines[i] - baselines[i - 1] - 280) < 1);
    QVERIFY(std::abs(pages[1].find(QStringLiteral("27"))->at.y() - baselines.front()) < 1);
    for (const DrawnPage &p : pages) {
        QVERIFY(p.find(QStringLiteral("Print the people File by PEO:KeyLastName")));
        QCOMPARE(p.column(kIdLeft, 1260, 1540), QStringList{"Id"});
    }
    QCOMPARE(pages[0].column(kFooterLeft, kDetailBottom, 9300), QStringList{"Page    1"});
    QCOMPARE(pages[1].column(kFooterLeft, kDetailBottom, 9300), QStringList{"Page    2"});
}

void TestReport::nobodyOfThatNameSaysSoAndShowsNoPreview()
{
    AddPeople(*m_t, people({{1, "Ana", "Zapata", "F"}}));
    BoxScript boxes;
    RunningReport report(*m_t, "Nadie");
    QVERIFY(report.waitEnd());
    QCOMPARE(boxes.captions(), QStringList{"No hay Registros"});
    QCOMPARE(boxes.shown().at(0).text, QStringLiteral("No se encontraron registros disponibles para procesar."));
    QVERIFY(!openPreview());
    QCOMPARE(int(m_t->GlobalResponse), int(fw::RequestCancelled));
    QVERIFY(!QApplication::overrideCursor());
}

void TestReport::progressStaysHiddenBehindTheWaitCursor()
{
    std::vector<Person> table;
    for (int i = 0; i < 60; ++i)
        table.push_back({i + 1, "Nombre", "Ruiz", "F"});
    AddPeople(*m_t, table);
    // Looked at between the run's batches, when the events waiting have their turn.
    int looks = 0;
    bool wait = true;
    bool shown = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (openPreview())
            return;
        ++looks;
        wait = wait && QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        shown = shown || progressWindowOnScreen();
    });
    watch.start(0);
    RunningReport report(*m_t, "Ruiz");
    QVERIFY(report.preview());
    watch.stop();
    QVERIFY(looks > 0);
    QVERIFY(wait);
    QVERIFY(!shown);
    QVERIFY(!QApplication::overrideCursor());
}

void TestReport::printsToAPdfFile_data()
{
    QTest::addColumn<QString>("pagesToPrint");
    QTest::addColumn<int>("printed");
    QTest::newRow("every page") << QString() << 3;
    QTest::newRow("the pages chosen") << QStringLiteral("1, 3") << 2;
    QTest::newRow("one page") << QStringLiteral("2") << 1;
}

void TestReport::printsToAPdfFile()
{
    QFETCH(QString, pagesToPrint);
    QFETCH(int, printed);
    std::vector<Person> table;
    for (int i = 0; i < 60; ++i)
        table.push_back({i + 1, "Nombre", "Vega", "M"});
    AddPeople(*m_t, table);
    const QString pdf = QDir(m_cwd->path()).filePath(QStringLiteral("report.pdf"));
    int asked = 0;
    rt::SetPrintDialogHandler([&](QPrinter &printer, int lastPage) {
        ++asked;
        [&] { QCOMPARE(lastPage, 3); }();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return rt::PrintChoice{true, 0, 0};
    });
    RunningReport report(*m_t, "Vega");
    QVERIFY(report.preview());
    if (!pagesToPrint.isEmpty()) {
        report.action("?PAGESTOPRINT")->trigger();
        QTRY_VERIFY(dynamic_cast<fw::PreviewPagesDialog *>(fw::WindowManager::OpenWindows().back()));
        QWidget *dialog = fw::WindowManager::OpenWindows().back()->window();
        auto *entry = dialog->findChild<QLineEdit *>(QStringLiteral("?PAGES"));
        QCOMPARE(entry->text(), QStringLiteral("1-3"));
        entry->setFocus();
        entry->selectAll();
        QTest::keyClicks(entry, pagesToPrint);
        dialog->findChild<QPushButton *>(QStringLiteral("?OK"))->click();
        QTRY_VERIFY(!dynamic_cast<fw::PreviewPagesDialog *>(fw::WindowManager::OpenWindows().back()));
    }
    report.control<QToolButton>("?TBARPRINT")->click();
    QVERIFY(report.waitEnd());
    QCOMPARE(asked, 1);
    QCOMPARE(pdfPages(pdf), printed);
    QCOMPARE(int(m_t->GlobalResponse), int(fw::RequestCompleted));
}

void TestReport::cancelStopsTheRunWithoutAPreview()
{
    // Without the process request the progress window shows and every person is printed.
    std::vector<Person> table;
    for (int i = 0; i < 20000; ++i)
        table.push_back({i + 1, "Nombre", "Soto", "M"});
    AddPeople(*m_t, table);
    bool shown = false;
    QTimer cancel;
    connect(&cancel, &QTimer::timeout, this, [&] {
        if (!progressWindowOnScreen())
            return;
        shown = true;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->windowTitle() == QStringLiteral("Progress...")) {
                if (auto *b = w->findChild<QPushButton *>(QStringLiteral("?Progress:Cancel")))
                    b->click();
            }
        }
        cancel.stop();
    });
    cancel.start(0);
    RunningReport report(*m_t, "Soto", fw::NoRequest);
    QVERIFY(report.waitEnd());
    QVERIFY(shown);
    QVERIFY(!openPreview());
    QCOMPARE(int(m_t->GlobalResponse), int(fw::RequestCancelled));
    QVERIFY(!progressWindowOnScreen());
    QVERIFY(!QApplication::overrideCursor());
}

void TestReport::previewTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("help");
    QTest::newRow("file menu") << "?FILEMENU"
                               << "&File"
                               << "";
    QTest::newRow("pages to print") << "?PAGESTOPRINT"
                                    << "Pa&ges to Print..."
                                    << "Select which pages to print";
    QTest::newRow("print") << "?PRINT"
                           << "&Print"
                           << "Print the report";
    QTest::newRow("save as") << "?SAVEAS"
                             << "&Save As..."
                             << "Save the report";
    QTest::newRow("exit") << "?EXIT"
                          << "E&xit"
                          << "Exit without printing the report";
    QTest::newRow("view menu") << "?VIEWMENU"
                               << "&View"
                               << "";
    QTest::newRow("next") << "?NEXT"
                          << "&Next Page(s)"
                          << "View the next page or pages of the report";
    QTest::newRow("previous") << "?PREVIOUS"
                              << "&Previous Page(s)"
                              << "View the previous page or pages of the report";
    QTest::newRow("jump") << "?JUMP"
                          << "&Jump to a page"
                          << "Jump to a specific page of the report";
    QTest::newRow("change display") << "?CHANGEDISPLAY"
                                    << "&Change Display"
                                    << "Change the number of pages displayed";
    QTest::newRow("zoom menu") << "?ZOOMMENU"
                               << "&Zoom"
                               << "";
    QTest::newRow("toolbar print") << "?TBARPRINT"
                                   << ""
                                   << "Print this report";
    QTest::newRow("toolbar exit") << "?TBAREXIT"
                                  << ""
                                  << "Exit without printing the report";
    QTest::newRow("toolbar zoom") << "?TBARZOOM"
                                  << ""
                                  << "Zoom in on a page of the report";
    QTest::newRow("page prompt") << "?PAGEPROMPT"
                                 << "&Page:"
                                 << "Ingrese una página de 1 a 7";
    QTest::newRow("page box") << "?CURRENTPAGE"
                              << "1"
                              << "Ingrese una página de 1 a 7";
    QTest::newRow("across prompt") << "?ACROSSPROMPT"
                                   << "&Across:"
                                   << "Select the number of thumbnails in a row";
    QTest::newRow("across box") << "?PAGESACROSS"
                                << "1"
                                << "Select the number of thumbnails in a row";
    QTest::newRow("down prompt") << "?DOWNPROMPT"
                                 << "&Down:"
                                 << "Select the number of thumbnails in a column";
    QTest::newRow("down box") << "?PAGESDOWN"
                              << "1"
                              << "Select the number of thumbnails in a column";
    QTest::newRow("zoom prompt") << "?ZOOMPROMPT"
                                 << "Z&oom:"
                                 << "Set zoom to standard or user defined value";
    QTest::newRow("zoom list") << "?ZOOMLIST"
                               << "Organizar Páginas (Tile)"
                               << "Set zoom to standard or user defined value";
}

void TestReport::previewTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, help);
    AddPeople(*m_t, peopleForPages(7, "Mora"));
    RunningReport report(*m_t, "Mora");
    fw::PrintPreviewClass *preview = report.preview();
    QVERIFY(preview);
    QCOMPARE(preview->pageCount(), 7);
    QCOMPARE(preview->topLevel()->windowTitle(), QStringLiteral("Report Preview"));
    const QByteArray n = name.toLatin1();
    if (auto *menu = report.control<QMenu>(n.constData())) {
        QCOMPARE(menu->title(), text);
    } else if (QAction *action = report.action(n.constData())) {
        QCOMPARE(action->text(), text);
        QCOMPARE(action->statusTip(), help);
        QCOMPARE(action->isEnabled(), name != QStringLiteral("?SAVEAS") && name != QStringLiteral("?PREVIOUS"));
    } else {
        QWidget *w = report.control(n.constData());
        QVERIFY2(w, n.constData());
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
            w->setFocus();
            QTRY_COMPARE(statusZone(report, 1), help);
        }
    }
}

void TestReport::everyControlHasAName()
{
    AddPeople(*m_t, peopleForPages(2, "Mora"));
    RunningReport report(*m_t, "Mora");
    fw::PrintPreviewClass *preview = report.preview();
    QVERIFY(preview);
    int focusable = 0;
    QCOMPARE(unnamedControls(preview->window(), focusable), QStringList());
    QVERIFY(focusable >= 7);
    // And in each of the preview's dialogs.
    for (const char *action : {"?JUMP", "?CHANGEDISPLAY", "?PAGESTOPRINT"}) {
        report.action(action)->trigger();
        QTRY_VERIFY(fw::WindowManager::OpenWindows().back() != preview);
        QPointer<fw::WindowManager> dialog = fw::WindowManager::OpenWindows().back();
        QTRY_VERIFY(dialog->isOpen());
        int inDialog = 0;
        QCOMPARE(unnamedControls(dialog->window(), inDialog), QStringList());
        QVERIFY(inDialog >= 2);
        dialog->Post(fw::Event::CloseWindow);
        QTRY_VERIFY(!dialog);
    }
}

void TestReport::zoomPresets_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("status");
    const QStringList entries{
        "Organizar Páginas (Tile)", "Ancho de Página", "50% Zoom", "75% Zoom", "100% Zoom", "200% Zoom", "300% Zoom"};
    const QStringList statuses{"Zoom: Organizar Páginas (Tile)",
                               "Zoom: Ancho de Página",
                               "Zoom: 50%",
                               "Zoom: 75%",
                               "Zoom: 100%",
                               "Zoom: 200%",
                               "Zoom: 300%"};
    for (int i = 0; i < entries.size(); ++i)
        QTest::newRow(entries[i].toUtf8().constData()) << i << entries[i] << statuses[i];
}

void TestReport::zoomPresets()
{
    QFETCH(int, index);
    QFETCH(QString, entry);
    QFETCH(QString, status);
    AddPeople(*m_t, peopleForPages(3, "Mora"));
    RunningReport report(*m_t, "Mora");
    QVERIFY(report.preview());
    auto *menu = report.control<QMenu>("?ZOOMMENU");
    auto *list = report.control<QComboBox>("?ZOOMLIST");
    QCOMPARE(menu->actions().size(), 7);
    QCOMPARE(list->count(), 7);
    QCOMPARE(menu->actions().at(index)->text(), entry);
    QCOMPARE(list->itemText(index), entry);
    // Chosen from the menu, then from the list after another zoom.
    const int other = index == 4 ? 2 : 4;
    menu->actions().at(index)->trigger();
    QTRY_COMPARE(statusZone(report, 3), status);
    QCOMPARE(list->currentText(), entry);
    QVERIFY(menu->actions().at(index)->isChecked());
    menu->actions().at(other)->trigger();
    QTRY_VERIFY(statusZone(report, 3) != status);
    list->setFocus();
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(list, Qt::Key_Up);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTRY_COMPARE(statusZone(report, 3), status);
    QVERIFY(menu->actions().at(index)->isChecked());
    // Tiled pages fit their place; a zoom shows the one page at that size.
    QPrintPreviewWidget *view = report.preview()->window()->findChild<QPrintPreviewWidget *>();
    if (index == 0)
        QCOMPARE(view->zoomMode(), QPrintPreviewWidget::FitInView);
    else if (index == 1)
        QCOMPARE(view->zoomMode(), QPrintPreviewWidget::FitToWidth);
    else
        QCOMPARE(view->zoomFactor(), QStringView(entry).left(entry.indexOf(QLatin1Char('%'))).toInt() / 100.0);
}

void TestReport::typedZoom()
{
    AddPeople(*m_t, peopleForPages(1, "Mora"));
    RunningReport report(*m_t, "Mora");
    QVERIFY(report.preview());
    auto *list = report.control<QComboBox>("?ZOOMLIST");
    list->setFocus();
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), QStringLiteral("150"));
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(statusZone(report, 3), QStringLiteral("Zoom: 150%"));
    QCOMPARE(list->currentText(), QStringLiteral("150% Zoom"));
    QCOMPARE(report.preview()->window()->findChild<QPrintPreviewWidget *>()->zoomFactor(), 1.5);
    for (QAction *a : report.control<QMenu>("?ZOOMMENU")->actions())
        QVERIFY(!a->isChecked());
    // No more than 16 characters are typed; text that is no zoom leaves the zoom as it was.
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), QStringLiteral("12345678901234567890"));
    QCOMPARE(list->currentText().size(), 16);
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), QStringLiteral("grande"));
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(list->currentText(), QStringLiteral("150% Zoom"));
    QCOMPARE(statusZone(report, 3), QStringLiteral("Zoom: 150%"));
}

void TestReport::movingThroughThePages()
{
    AddPeople(*m_t, peopleForPages(7, "Mora"));
    RunningReport report(*m_t, "Mora");
    fw::PrintPreviewClass *preview = report.preview();
    QVERIFY(preview);
    fw::PrintPreviewPane *pane = preview->pane();
    auto *page = report.control<QSpinBox>("?CURRENTPAGE");
    QCOMPARE(pane->shownPages(), std::vector<int>{1});
    report.action("?NEXT")->trigger();
    QTRY_COMPARE(pane->shownPages(), std::vector<int>{2});
    QCOMPARE(page->value(), 2);
    // Two across and two down: four pages a screen, and Next moves by four.
    report.action("?CHANGEDISPLAY")->trigger();
    QPointer<fw::PreviewDisplayDialog> display = awaitDialog<fw::PreviewDisplayDialog>();
    QVERIFY(display);
    QCOMPARE(display->topLevel()->windowTitle(), QStringLiteral("Change the Report Display"));
    QCOMPARE(display->window()->findChild<QGroupBox *>()->title(), QStringLiteral("Pages Displayed"));
    display->window()->findChild<QSpinBox *>(QStringLiteral("?ACROSS"))->setValue(2);
    display->window()->findChild<QSpinBox *>(QStringLiteral("?DOWN"))->setValue(2);
    display->window()->findChild<QPushButton *>(QStringLiteral("?OK"))->click();
    QTRY_COMPARE(pane->shownPages(), (std::vector<int>{2, 3, 4, 5}));
    QCOMPARE(report.control<QSpinBox>("?PAGESACROSS")->value(), 2);
    report.action("?NEXT")->trigger();
    QTRY_COMPARE(pane->shownPages(), (std::vector<int>{6, 7}));
    QVERIFY(!report.action("?NEXT")->isEnabled());
    report.action("?PREVIOUS")->trigger();
    QTRY_COMPARE(pane->shownPages(), (std::vector<int>{2, 3, 4, 5}));
    // The page box.
    page->setFocus();
    page->selectAll();
    QTest::keyClicks(page, QStringLiteral("4"));
    QTest::keyClick(page, Qt::Key_Return);
    QTRY_COMPARE(pane->shownPages(), (std::vector<int>{4, 5, 6, 7}));
    // Jump: a page outside the report is refused, the page typed then shows alone under the zoom button.
    report.action("?JUMP")->trigger();
    QPointer<fw::PreviewJumpDialog> jump = awaitDialog<fw::PreviewJumpDialog>();
    QVERIFY(jump);
    QCOMPARE(jump->topLevel()->windowTitle(), QStringLiteral("Jump to a Report Page"));
    auto *entry = jump->window()->findChild<QLineEdit *>(QStringLiteral("?PAGE"));
    QCOMPARE(entry->toolTip(), QStringLiteral("Select a page of the report"));
    QCOMPARE(jump->window()->findChild<QPushButton *>(QStringLiteral("?OK"))->toolTip(),
             QStringLiteral("Jump to the selected page"));
    QCOMPARE(jump->window()->findChild<QPushButton *>(QStringLiteral("?CANCEL"))->toolTip(),
             QStringLiteral("Cancel this selection"));
    QCOMPARE(entry->maxLength(), 5);
    entry->setFocus();
    entry->selectAll();
    QTest::keyClicks(entry, QStringLiteral("9"));
    jump->window()->findChild<QPushButton *>(QStringLiteral("?OK"))->click();
    QTest::qWait(50);
    QVERIFY(jump->isOpen());
    entry->selectAll();
    QTest::keyClicks(entry, QStringLiteral("6"));
    jump->window()->findChild<QPushButton *>(QStringLiteral("?OK"))->click();
    QTRY_COMPARE(pane->shownPages(), (std::vector<int>{6, 7}));
    report.control<QToolButton>("?TBARZOOM")->click();
    QTRY_COMPARE(pane->shownPages(), std::vector<int>{6});
    QCOMPARE(statusZone(report, 3), QStringLiteral("Zoom: 100%"));
    QVERIFY(!report.control("?PAGESACROSS")->isEnabled());
    report.control<QToolButton>("?TBARZOOM")->click();
    QTRY_COMPARE(pane->shownPages(), (std::vector<int>{6, 7}));
}

void TestReport::placementKeptInTheIniFile()
{
    AddPeople(*m_t, peopleForPages(1, "Mora"));
    QRect placed;
    {
        RunningReport report(*m_t, "Mora");
        QWidget *window = report.preview()->topLevel();
        window->setGeometry(QRect(120, 90, 700, 500));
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
        QVERIFY(std::abs(window->x() - placed.x()) <= du.x(1) && std::abs(window->width() - placed.width()) <= du.x(1));
        QVERIFY(std::abs(window->y() - placed.y()) <= du.y(1)
                && std::abs(window->height() - placed.height()) <= du.y(1));
        window->showMaximized();
        QTRY_VERIFY(window->isMaximized());
        QVERIFY(report.close());
        QCOMPARE(iniSection(QStringLiteral("_PreviewWindow_")), placementLines(window, true));
    }
    {
        // Maximised again; closed minimised, it keeps no position either.
        RunningReport report(*m_t, "Mora");
        QWidget *window = report.preview()->topLevel();
        QVERIFY(window->isMaximized());
        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
        QVERIFY(report.close());
        QCOMPARE(iniSection(QStringLiteral("_PreviewWindow_")), (QStringList{"Maximize=No", "Minimize=Yes"}));
    }
    {
        // A preview left minimised opens in sight, or the browse would seem to hang.
        RunningReport report(*m_t, "Mora");
        QWidget *window = report.preview()->topLevel();
        QVERIFY(!window->isMinimized() && !window->isMaximized() && window->isVisible());
    }
}

void TestReport::pagesDialogPlacementKeptInTheIniFile()
{
    AddPeople(*m_t, peopleForPages(2, "Mora"));
    RunningReport report(*m_t, "Mora");
    QVERIFY(report.preview());
    report.action("?PAGESTOPRINT")->trigger();
    QPointer<fw::PreviewPagesDialog> dialog = awaitDialog<fw::PreviewPagesDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->topLevel()->windowTitle(), QStringLiteral("Pages to Print"));
    QCOMPARE(dialog->window()->findChild<QLabel *>(QStringLiteral("?PAGES:PROMPT"))->text(),
             QStringLiteral("&Pages to Print:"));
    QCOMPARE(dialog->window()->findChild<QPushButton *>(QStringLiteral("?RESET"))->text(), QStringLiteral("&Reset"));
    QCOMPARE(dialog->window()->findChild<QPushButton *>(QStringLiteral("?OK"))->text(), QStringLiteral("&Ok"));
    QCOMPARE(dialog->window()->findChild<QPushButton *>(QStringLiteral("?CANCEL"))->text(), QStringLiteral("&Cancel"));
    auto *entry = dialog->window()->findChild<QLineEdit *>(QStringLiteral("?PAGES"));
    QCOMPARE(entry->maxLength(), 255);
    // A page outside the report is refused; Reset gives every page again.
    entry->setFocus();
    entry->selectAll();
    QTest::keyClicks(entry, QStringLiteral("1,5"));
    dialog->window()->findChild<QPushButton *>(QStringLiteral("?OK"))->click();
    QTest::qWait(50);
    QVERIFY(dialog->isOpen());
    dialog->window()->findChild<QPushButton *>(QStringLiteral("?RESET"))->click();
    QTRY_COMPARE(entry->text(), QStringLiteral("1-2"));
    dialog->topLevel()->move(200, 150);
    const QStringList expected = placementLines(dialog->topLevel(), false);
    dialog->window()->findChild<QPushButton *>(QStringLiteral("?CANCEL"))->click();
    QTRY_VERIFY(!dialog);
    QTRY_COMPARE(iniSection(QStringLiteral("_PreviewAskPagesWindow_")), expected);
    report.action("?PAGESTOPRINT")->trigger();
    QPointer<fw::PreviewPagesDialog> again = awaitDialog<fw::PreviewPagesDialog>();
    QVERIFY(again);
    QCOMPARE(placementLines(again->topLevel(), false), expected);
    again->window()->findChild<QPushButton *>(QStringLiteral("?CANCEL"))->click();
    QTRY_VERIFY(!again);
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
