/*
 * Runs the people report up to its preview and turns what it produced into data a test can
 * compare. A page is painted onto a recording device, whose engine collects texts, lines and boxes
 * in device coordinates. RunningReport primes the thread's buffer and request, starts the report,
 * and looks the preview up again among the open windows at each access instead of keeping a
 * pointer to it. The other helpers read what a report leaves outside its pages: PDF page objects,
 * INI sections, window placement and accessible names.
 */
#include "people/support/ReportFixture.h"

#include "core/Globals.h"
#include "people/PrintPEOKeyLastName.h"
#include "platform/framework/windows/DialogUnits.h"
#include "platform/runtime/PrintDialog.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QTextItem>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <climits>

namespace {

// A paint device of 1000 dots an inch that keeps what is drawn on it.
class RecordingEngine : public QPaintEngine {
public:
    // With every feature claimed, QPainter emulates nothing: it hands over primitives
    // untransformed and reports the transform as state, which is why the drawing methods below map
    // their points themselves.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) { }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &changed) override
    {
        // A state change vouches only for the parts marked dirty, so the last transform and brush
        // are kept for the drawing calls that follow.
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
        // A box drawn without a brush gets an invalid QColor, which a test can tell from a box
        // filled with white or black.
        for (int i = 0; i < count; ++i)
            page.boxes.push_back(
                {m_transform.mapRect(rects[i]), m_brush.style() == Qt::NoBrush ? QColor() : m_brush.color()});
    }
    // Goes through the floating-point overload, so mapping and fill are decided in one place.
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
    // Letter paper at 1000 dots an inch: 8500 by 11000 dots is 8.5 by 11 inches, or 216 by 279 mm
    // rounded. One device unit is therefore a thousandth of an inch, the unit the expected
    // positions are written in.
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
    // Mutable because paintEngine() is const but must return an engine that can be drawn on.
    mutable RecordingEngine m_engine;
};

} // namespace

QStringList DrawnPage::column(qreal x, qreal fromY, qreal toY) const
{
    std::vector<const DrawnText *> found;
    for (const DrawnText &t : texts) {
        // Both heights are exclusive and x may be off by less than 5: for a column at 1050, a text
        // at 1046 counts and one at 1055 does not.
        if (std::abs(t.at.x() - x) < 5 && t.at.y() > fromY && t.at.y() < toY)
            found.push_back(&t);
    }
    // Drawing order need not be reading order, so the texts are sorted by height. Texts at equal
    // heights come in no set order.
    std::sort(found.begin(), found.end(), [](auto *a, auto *b) { return a->at.y() < b->at.y(); });
    QStringList out;
    for (const DrawnText *t : found)
        out << t->text;
    return out;
}

const DrawnText *DrawnPage::find(const QString &text) const
{
    for (const DrawnText &t : texts) {
        // The first one drawn wins when a text is repeated. The pointer leads into this page's own
        // list, so it must not outlive the page.
        if (t.text == text)
            return &t;
    }
    return nullptr;
}

DrawnPage render(const fw::ReportPage &page)
{
    RecordingDevice device;
    QPainter painter(&device);
    fw::paintReportPage(painter, page);
    painter.end();
    // Returned as a copy, since the device and its engine end with this function.
    return device.page();
}

fw::PrintPreviewClass *openPreview()
{
    for (fw::WindowManager *w : fw::WindowManager::openWindows()) {
        // A preview may be listed without being open, so both its type and its state are checked.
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

RunningReport::RunningReport(Thread &t, const QByteArray &lastName, int request)
{
    // The buffer and the request must be set before the call below, because the report starts
    // running inside it.
    t.PEO.LASTNAME = lastName;
    t.GlobalRequest = static_cast<unsigned char>(request);
    m_task.emplace(PrintPEO::KeyLastName(t));
}

RunningReport::~RunningReport()
{
    close();
}

fw::PrintPreviewClass *RunningReport::preview()
{
    // Spins the event loop until a preview is open. The accessors that go through here can
    // therefore block for Qt's default timeout before they give null.
    if (!QTest::qWaitFor([] { return openPreview() != nullptr; }))
        return nullptr;
    return openPreview();
}

QWidget *RunningReport::control(const char *name)
{
    return controlOf(preview(), name);
}

QAction *RunningReport::action(const char *name)
{
    fw::PrintPreviewClass *p = preview();
    return p ? p->window()->findChild<QAction *>(QString::fromLatin1(name)) : nullptr;
}

QString RunningReport::statusZone(int zone)
{
    auto *label = control<QLabel>(QStringLiteral("?STATUS:%1").arg(zone).toLatin1().constData());
    // The marker keeps a missing zone apart from a zone whose text is empty.
    return label ? label->text() : QStringLiteral("<no zone>");
}

std::vector<DrawnPage> RunningReport::pages()
{
    std::vector<DrawnPage> out;
    if (fw::PrintPreviewClass *p = preview()) {
        for (const fw::ReportPage &page : p->report()->pages())
            out.push_back(render(page));
    }
    return out;
}

bool RunningReport::waitEnd()
{
    return QTest::qWaitFor([this] { return ended(); });
}

bool RunningReport::close()
{
    if (!m_task || ended())
        return true;
    // Asked without waiting: control() would wait for a preview, and a report may be running
    // without one.
    if (openPreview()) {
        if (auto *exit = control<QToolButton>("?TBAREXIT"))
            exit->click();
    }
    return waitEnd();
}

std::vector<Person> peopleForPages(int pages, const char *lastName)
{
    std::vector<Person> table;
    // Counts on 26 people to a page: 3 pages give 78 people, numbered 1 to 78.
    for (int i = 0; i < pages * 26; ++i)
        table.push_back({i + 1, "Nombre", lastName, "F"});
    return table;
}

int pdfPages(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    // The character after "Page" must not be an s, so the "/Type /Pages" nodes of the page tree
    // are not counted. A file that cannot be opened gives -1, which differs from a file with no
    // match.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(page));
}

QStringList iniSection(const QString &section)
{
    QFile f(QStringLiteral("traspaso.INI"));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no file>")};
    QStringList out;
    bool in = false;
    for (const QString &line : QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"))) {
        // Each header line switches the copying on or off, and the name must match exactly, case
        // included. Lines end in CR LF; a file with bare line feeds would be taken as one line.
        if (line.startsWith(QLatin1Char('[')))
            in = line == QLatin1Char('[') + section + QLatin1Char(']');
        else if (in && !line.isEmpty())
            out << line;
    }
    return out;
}

QStringList placementLines(const QWidget *window, bool maximized)
{
    // A maximized window is expected to store no position or size, so its list ends after these
    // two lines.
    QStringList lines{maximized ? "Maximize=Yes" : "Maximize=No", "Minimize=No"};
    if (maximized)
        return lines;
    // Positions and sizes are expected in dialog units, converted with the window itself as the
    // reference, not in pixels.
    const fw::DialogUnits du(window);
    const QRect g = window->geometry();
    lines << QStringLiteral("XPos=%1").arg(du.toX(g.x())) << QStringLiteral("YPos=%1").arg(du.toY(g.y()))
          << QStringLiteral("Width=%1").arg(du.toX(g.width())) << QStringLiteral("Height=%1").arg(du.toY(g.height()));
    return lines;
}

QStringList unnamedControls(QWidget *window, int &focusable)
{
    QStringList unnamed;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Keeps to what the Tab key can reach. A control with a focus proxy passes the focus on,
        // so the proxy is examined in its place.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || w->focusProxy())
            continue;
        // The parts of a spin box or a drop-down are reached through it.
        if (qobject_cast<QAbstractSpinBox *>(w->parentWidget()) || qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        // Added to and not reset, so the caller sets the starting value. The count lets a test see
        // that controls were really examined when the returned list is empty.
        ++focusable;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                  : w->objectName());
    }
    return unnamed;
}

void ReportSuite::init()
{
    PeopleSuite::init();
    // After the base's init(), because the relative path must resolve inside the scratch directory
    // it makes current.
    INIMgr.Init(QStringLiteral("./traspaso.INI"), fw::INIClass::Mode::IniFile);
}

void ReportSuite::cleanup()
{
    rt::setPrintDialogHandler({});
    QTRY_VERIFY(!openPreview());
    // Before the base's cleanup(), while the directory that holds the INI file still exists.
    INIMgr.Kill();
    PeopleSuite::cleanup();
}
