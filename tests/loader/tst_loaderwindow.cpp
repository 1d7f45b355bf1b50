// The loader window as its user meets it, before any run: its controls with
// their texts, places, tooltips and status texts, the two drop-downs, the
// field-map list of its table name in bands, the file chooser and the text
// viewer, the people picker it opens, and closing.

#include "loader/support/LoaderFixture.h"
#include "loader/support/RunningFastLoad.h"

#include "core/Globals.h"
#include "platform/framework/lists/BrowseModel.h"
#include "platform/framework/lists/BrowseView.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/DialogUnits.h"
#include "platform/framework/windows/FrameRegistry.h"
#include "platform/runtime/FileDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// WCAG's relative luminance and contrast ratio of two colours.
double luminance(QRgb c)
{
    // Turns a channel from 0 to 255 into linear light. Silver's 0xC0 is 192 / 255 = 0.753 and
    // gives about 0.527; very dark values take the straight part of the curve.
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so a grey has the luminance of its single channel value: 0.527 for
    // silver.
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter and equal
    // colours give 1. Black on silver is 0.577 / 0.05, about 11.5; white on silver is 1.05 /
    // 0.577, about 1.8.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A row as drawn: its background, the colour most of its pixels have, and
// the contrast of its text, the pixel that stands out most against it.
struct DrawnRow {
    QRgb background = 0;
    // 1 is the ratio of a colour with itself, so a row in which no text was drawn stays at 1 and
    // fails the 4.5 limit.
    double textContrast = 1;
};

DrawnRow drawnRow(const QImage &image, const QRect &row)
{
    std::map<QRgb, int> counts;
    // QRect's bottom and right are the last pixels inside it, hence <=. The row must lie within
    // the image, which the caller ensures by intersecting the two.
    for (int y = row.top(); y <= row.bottom(); ++y) {
        for (int x = row.left(); x <= row.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    DrawnRow d;
    int most = 0;
    for (const auto &[colour, n] : counts) {
        // Only a greater count replaces the leader, so on a tie the lower colour value wins, the
        // map being sorted by colour.
        if (n > most) {
            most = n;
            d.background = colour;
        }
    }
    // Needs the background settled first, hence the second pass. Smoothed edges of letters lie
    // between text and background colour, so the greatest contrast is taken as that of the
    // strokes.
    for (const auto &[colour, n] : counts)
        d.textContrast = std::max(d.textContrast, contrast(colour, d.background));
    return d;
}

// The order of the columns in the map list's model; the last entry is their number.
enum MapColumn { TablaColumn, OrdenColumn, IdCampoColumn, CampoColumn, MapColumnCount };

QStringList column(QAbstractItemModel *model, int c)
{
    // Reads the text shown for each top-level row, for the browse lists and also for the lines of
    // the file viewer.
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, c).data().toString();
    return out;
}

QStringList entries(const QComboBox *combo)
{
    QStringList out;
    // Pairs the text shown with the value stored behind it, as in "Manual->M", so one comparison
    // covers both and their order.
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i) + QLatin1String("->") + combo->itemData(i).toString();
    return out;
}

} // namespace

// Rows of the field map, the file name and the chooser's answers are put in place before the
// loader is started, since some of them take effect while its window opens.
class TestLoaderWindow : public LoaderSuite {
    Q_OBJECT

private slots:
    void windowAsDesigned();
    void controlsAsDesigned_data();
    void controlsAsDesigned();
    void dropDownsGiveTheirValues();
    void mapListShowsItsTablesRowsInOrderInBands();
    void mapListStaysReadableWhileAFormIsOpen();
    void chooserPutsTheFileIntoEntryAndViewer();
    void choosersOfferEveryFileAfterTheTextFiles_data();
    void choosersOfferEveryFileAfterTheTextFiles();
    void cancelledChooserLetsTheViewerAskForItself();
    void loaderOpenedLaterShowsTheFileChosenLast();
    void mapButtonsRunTheFieldMapForm();
    void peoplePickerRunsOnTheLoadersThread();
};

void TestLoaderWindow::windowAsDesigned()
{
    RunningLoader loader(*m_t);
    fw::WindowManager *w = loader.window();
    QVERIFY(w);
    QCOMPARE(w->topLevel()->windowTitle(), QStringLiteral("Cargar Datos Desde Archivo"));
    const fw::DialogUnits du = w->units();
    QCOMPARE(w->window()->size(), du.size(505, 326));
    // Fixed size: it neither grows nor shrinks.
    QCOMPARE(w->window()->minimumSize(), w->window()->maximumSize());
    QCOMPARE(w->window()->font().pointSize(), 8);
    QCOMPARE(fw::Controls::unnamed(w->window()), QList<QWidget *>());
    // The first field is the panel, which hands the focus to the first control that takes it.
    QTRY_COMPARE(QApplication::focusWidget(), loader.control("?LOC:SEPARADOR"));
}

void TestLoaderWindow::controlsAsDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place"); // dialog units; 0 width: natural size, only the corner checked
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("status");
    // The control's name is also the name of the test row, so a failure says which control is
    // wrong. Tip and status default to empty, which is then checked as such.
    auto row = [](const char *name, QRect place, const QString &text, const QString &tip = {},
                  const QString &status = {}) {
        QTest::newRow(name) << QString::fromLatin1(name) << place << text << tip << status;
    };
    row("?PANEL2", {3, 4, 493, 290}, {});
    row("?PANEL3", {9, 30, 237, 202}, {});
    row("?PROMPT6", {23, 15, 191, 10}, QStringLiteral("VISTA DE ARCHIVO A CARGAR"));
    // Prompts without a designed size take the size of their text, which depends on the font; only
    // their corner can be compared.
    row("?LOC:SEPARADOR:PROMPT", {265, 52, 0, 0}, QStringLiteral("Separador:"));
    row("?LOC:SEPARADOR", {312, 52, 43, 10}, {}, QStringLiteral("Separador de campos del archivo"),
        QStringLiteral("separador"));
    row("?GLO:OPERACION:PROMPT", {356, 53, 0, 0}, QStringLiteral("Operacion:"));
    row("?GLO:OPERACION", {401, 52, 60, 10}, {}, QStringLiteral("Ejecuta un OK de manera automatica"),
        QStringLiteral("Manual"));
    // The text column is left empty for drop-downs and not compared there;
    // dropDownsGiveTheirValues checks what they hold.
    row("?ASCII", {14, 32, 228, 192}, {});
    row("?LOC:TABLA:PROMPT", {281, 21, 0, 0}, QStringLiteral("TABLA:"));
    // The table name is already in its entry when the loader opens, and the map list starts with
    // the rows of that name.
    row("?LOC:TABLA", {312, 21, 140, 10}, QStringLiteral("PEO"), QStringLiteral("Tabla"), QStringLiteral("Tabla"));
    row("?GLO:ARCTMP:PROMPT", {280, 36, 0, 0}, QStringLiteral("Archivo:"));
    row("?GLO:ARCTMP", {312, 36, 140, 10}, QString(), QStringLiteral("Archivo Temporal"),
        QStringLiteral("Archivo Temporal"));
    row("?BUSCARARCHIVO", {456, 34, 18, 12}, QStringLiteral("..."));
    row("?PROMPT2:2", {273, 68, 198, 31},
        QStringLiteral("ESTE ES ORDEN DE ASIGNAR LOS VALORES DEL ARCHIVO A LA FORMA LA CUAL SE EJECUTA EN INSERCION"));
    row("?PANEL4", {267, 101, 206, 110}, {});
    row("?LIST", {271, 105, 197, 102}, {}, {}, QStringLiteral("Browsing Records"));
    row("?PANEL1", {267, 212, 205, 24}, {});
    row("?INSERT", {308, 215, 49, 15}, QStringLiteral("&Nuevo"));
    row("?CHANGE", {363, 215, 49, 15}, QStringLiteral("&Editar"));
    row("?DELETE", {419, 215, 49, 15}, QStringLiteral("&Borrar"));
    row("?BOX1", {7, 236, 241, 49}, {});
    row("?PROMPT7", {12, 241, 0, 0}, QStringLiteral("El programa hace los siguiente: Lee la linea del archivo,"));
    row("?BPROCESAR", {299, 246, 80, 27}, QStringLiteral("Procesar"));
    row("?BPEOPLE", {385, 246, 89, 27}, QStringLiteral("Ver Registro Cargados"));
    row("?PROMPT7:2", {12, 251, 234, 10}, QStringLiteral("obtiene cada uno de los elementos segun el separador, y va"));
    row("?PROMPT7:3", {12, 261, 235, 10}, QStringLiteral("asignado cada  valor leido utilizando ASIGNACION POR "));
    row("?PROMPT7:4", {12, 272, 235, 10}, QStringLiteral("REFERENCIA  a cada campo de destino y levanta la forma."));
    row("?CLOSE", {438, 299, 61, 22}, QStringLiteral("&Close"));
}

void TestLoaderWindow::controlsAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(QString, tip);
    QFETCH(QString, status);
    RunningLoader loader(*m_t);
    QWidget *c = loader.control(name.toLatin1().constData());
    QVERIFY(c);
    const fw::DialogUnits du = loader.window()->units();
    // Converted with this window's units, so the table above stays in design measures whatever
    // font the units come from.
    const QRect expected = du.rect(place.x(), place.y(), place.width(), place.height());
    if (place.width() > 0)
        QCOMPARE(c->geometry(), expected);
    else
        QCOMPARE(c->pos(), expected.topLeft());
    // A label must be tried separately from buttons and entries because they share no text() in a
    // common base class. A control that is none of the three has no text compared.
    if (auto *label = qobject_cast<QLabel *>(c))
        QCOMPARE(label->text(), text);
    else if (auto *button = qobject_cast<QPushButton *>(c))
        QCOMPARE(button->text(), text);
    else if (auto *entry = qobject_cast<QLineEdit *>(c))
        QCOMPARE(entry->text(), text);
    QCOMPARE(c->toolTip(), tip);
    QCOMPARE(fw::FrameRegistry::statusText(c), status);
}

// Each drop-down holds its values; the mode chosen is this thread's alone.
void TestLoaderWindow::dropDownsGiveTheirValues()
{
    RunningLoader loader(*m_t);
    auto *separator = loader.control<QComboBox>("?LOC:SEPARADOR");
    auto *mode = loader.control<QComboBox>("?GLO:OPERACION");
    QCOMPARE(entries(separator), (QStringList{":->:", ";->;", "_->_"}));
    QCOMPARE(separator->currentText(), QStringLiteral(";"));
    // The family is taken from the same font helper, so the check holds whatever family it gives
    // for Arial on this machine.
    QCOMPARE(separator->font().family(), fw::windowFont(QStringLiteral("Arial"), 9, true).family());
    QVERIFY(separator->font().bold());
    QCOMPARE(entries(mode), (QStringList{"Manual->M", "Automatico->A"}));
    QCOMPARE(mode->currentText(), QStringLiteral("Manual"));
    // Created before the choice is made, so a mode kept in common would show up here as "A"
    // instead of the "M" it starts with.
    auto other = newThread();
    // Chosen by its stored value "A", not by the text "Automatico".
    loader.choose("?GLO:OPERACION", QStringLiteral("A"));
    QTRY_COMPARE(m_t->GLO.OPERACION.bytes(), QByteArray("A"));
    QCOMPARE(other->GLO.OPERACION.bytes(), QByteArray("M"));
}

// The rows of "PEO" only, by order number whatever the gaps, every second row
// silver; the table name typed into its entry lists that name's rows instead.
void TestLoaderWindow::mapListShowsItsTablesRowsInOrderInBands()
{
    // The rows are added out of order, with gaps between 1, 5 and 7, and with table names sorting
    // before and after "PEO", so the list has to order its rows and stop at both ends of the name.
    addFieldMap(*m_t,
                {{"PEO", 7, 4, "PEO:GENDER"},
                 {"AAA", 1, 1, "PEO:ID"},
                 {"PEO", 1, 2, "PEO:FIRSTNAME"},
                 {"ZZZ", 2, 2, "PEO:FIRSTNAME"},
                 {"PEO", 5, 3, "PEO:LASTNAME"}});
    RunningLoader loader(*m_t);
    auto *list = loader.control<fw::BrowseView>("?LIST");
    QAbstractItemModel *model = list->model();
    QTRY_COMPARE(model->rowCount(), 3);
    QCOMPARE(model->columnCount(), int(MapColumnCount));
    // The table name stays a column of the model but is the same in each listed row, so the view
    // hides it.
    QVERIFY(list->isColumnHidden(TablaColumn));
    const QStringList headings = {"TABLA", "Orden", "Id.", "Campo"};
    for (int c = 0; c < MapColumnCount; ++c) {
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), headings[c]);
        QVERIFY(model->index(0, c).data(fw::BrowseModel::RightBorderRole).toBool());
        QVERIFY(model->index(0, c).data(fw::BrowseModel::UnderlineRole).toBool());
    }
    QCOMPARE(column(model, OrdenColumn), (QStringList{"1", "5", "7"}));
    QCOMPARE(column(model, IdCampoColumn), (QStringList{"2", "3", "4"}));
    QCOMPARE(column(model, CampoColumn), (QStringList{"PEO:FIRSTNAME", "PEO:LASTNAME", "PEO:GENDER"}));
    // The alignment may carry a vertical part as well; the mask leaves only the horizontal one to
    // compare.
    QCOMPARE(model->index(1, OrdenColumn).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
    const QColor silver(0xC0, 0xC0, 0xC0);
    for (int c = 0; c < MapColumnCount; ++c) {
        // Plain rows give no background at all instead of white, which leaves the colour to the
        // view.
        QVERIFY(!model->index(0, c).data(Qt::BackgroundRole).isValid());
        QCOMPARE(model->index(1, c).data(Qt::BackgroundRole).value<QColor>(), silver);
        QVERIFY(!model->index(2, c).data(Qt::BackgroundRole).isValid());
        // The band sets neither a text colour nor a highlight colour of its own, so both remain
        // the view's choice for the silver row too.
        QVERIFY(!model->index(1, c).data(Qt::ForegroundRole).isValid());
        QVERIFY(!model->index(1, c).data(fw::BrowseModel::SelectedBackgroundRole).isValid());
    }
    // The buttons act on the list; change and delete need a row.
    QVERIFY(loader.control("?CHANGE")->isEnabled());

    auto *table = loader.control<QLineEdit>("?LOC:TABLA");
    // The entry takes focus by a click but is passed over by the Tab key.
    QCOMPARE(table->focusPolicy(), Qt::ClickFocus);
    table->setFocus();
    table->setText(QStringLiteral("ZZZ"));
    // setText() clears the modified mark and does not report the end of editing, so both are done
    // by hand to act like a user who typed a name and left the entry.
    table->setModified(true);
    emit table->editingFinished();
    QTRY_COMPARE(model->rowCount(), 1);
    QCOMPARE(column(model, OrdenColumn), QStringList{"2"});
}

// While the loader waits for a form, its map list is disabled; its text
// stays readable on every band and on the highlighted row (WCAG AA: 4.5:1),
// measured on the list as it is drawn.
void TestLoaderWindow::mapListStaysReadableWhileAFormIsOpen()
{
    addFieldMap(*m_t, {{"PEO", 1, 2, "PEO:FIRSTNAME"}, {"PEO", 2, 3, "PEO:LASTNAME"}, {"PEO", 3, 4, "PEO:GENDER"}});
    RunningLoader loader(*m_t);
    auto *list = loader.control<fw::BrowseView>("?LIST");
    QTRY_COMPARE(list->model()->rowCount(), 3);
    loader.press("?CHANGE");
    fw::WindowManager *form = nullptr;
    // The extra parentheses hold an assignment: the lookup is repeated until a window is found,
    // and the pointer is kept for later.
    QTRY_VERIFY((form = OpenWindow(QStringLiteral("QuickWindow"))));
    // The picture must be taken only after this, or it would show the enabled colours.
    QTRY_VERIFY(!list->isEnabled());
    const QImage image = list->viewport()->grab().toImage();
    std::vector<QRgb> backgrounds;
    for (int r = 0; r < 3; ++r) {
        QRect row = list->visualRect(list->model()->index(r, OrdenColumn));
        // Spans the visible columns from the order number to the field name. The last pixel column
        // and line are left out because the right border and the underline drawn there would count
        // as high-contrast text.
        row = row.united(list->visualRect(list->model()->index(r, CampoColumn))).adjusted(0, 0, -1, -1);
        const DrawnRow drawn = drawnRow(image, row & image.rect());
        backgrounds.push_back(drawn.background);
        QVERIFY2(drawn.textContrast >= 4.5,
                 qPrintable(QStringLiteral("row %1 on %2: %3:1")
                                .arg(r + 1)
                                .arg(QColor(drawn.background).name())
                                .arg(drawn.textContrast, 0, 'f', 2)));
    }
    // The highlighted first row, the silver second and the plain third: three colours measured.
    QCOMPARE(QColor(backgrounds[1]), QColor(0xC0, 0xC0, 0xC0));
    // If two rows shared a background, one of the three cases would have gone unmeasured although
    // the contrasts passed.
    QVERIFY(backgrounds[0] != backgrounds[1] && backgrounds[2] != backgrounds[1] && backgrounds[0] != backgrounds[2]);
    controlOf<QPushButton>(form, "?CANCEL")->click();
    // Waits until the loader has input again, so the form is finished before the loader is taken
    // down.
    QTRY_VERIFY(list->isEnabled());
}

// "..." asks with the loader's title and mask in the current directory, which
// stays current; the name lands in the entry and the viewer shows the file.
void TestLoaderWindow::chooserPutsTheFileIntoEntryAndViewer()
{
    writeFile(QStringLiteral("gente.txt"), "Ana;Perez;F\nEva;Rios;M\n");
    QVERIFY(QDir().mkdir(QStringLiteral("otra")));
    FileChooserScript chooser;
    const QString chosen = QDir::current().absoluteFilePath(QStringLiteral("gente.txt"));
    chooser.choose(chosen);
    // Taken before the loader starts, so a change of directory at any later point would be
    // noticed.
    const QString before = QDir::currentPath();
    RunningLoader loader(*m_t);
    loader.press("?BUSCARARCHIVO");
    auto *entry = loader.control<QLineEdit>("?GLO:ARCTMP");
    QTRY_COMPARE(entry->text(), chosen);
    QCOMPARE(chooser.asked().size(), 1);
    QCOMPARE(chooser.asked()[0].caption, QStringLiteral("Elegir Archivo"));
    QCOMPARE(chooser.asked()[0].filter, QStringLiteral("Txt file|*.txt|Todos los archivos|*"));
    // An empty directory leaves the dialog in the current one.
    QCOMPARE(chooser.asked()[0].directory, QString());
    QCOMPARE(QDir::currentPath(), before);
    // The name goes to a field outside the thread's own data, which is how a loader opened later
    // finds it.
    QCOMPARE(GLO::ARCTMP.text(), chosen);
    auto *viewer = loader.control<QTreeView>("?ASCII");
    // The viewer may have no model until a file is shown; the empty list in its place lets the
    // check be repeated without using a null pointer.
    QTRY_COMPARE(viewer->model() ? column(viewer->model(), 0) : QStringList(),
                 (QStringList{"Ana;Perez;F", "Eva;Rios;M"}));
    QCOMPARE(m_t->ASCIIFILENAME1.text(), chosen);
}

// Cancelled, the chooser leaves the entry blank and the viewer asks for a
// file of its own; the file chosen there is shown, not loaded.
void TestLoaderWindow::cancelledChooserLetsTheViewerAskForItself()
{
    writeFile(QStringLiteral("vista.txt"), "solo para ver\n");
    GLO::ARCTMP = "antes.txt";
    FileChooserScript chooser;
    // An empty name stands for Cancel. The answers are used in the order queued: this one for the
    // loader's chooser, the next for the viewer's.
    chooser.choose(QString());
    chooser.choose(QStringLiteral("vista.txt"));
    BoxScript boxes;
    RunningLoader loader(*m_t);
    boxes.clear(); // the viewer could not show "antes.txt"
    loader.press("?BUSCARARCHIVO");
    QTRY_COMPARE(chooser.asked().size(), 2);
    // The second question is told from the first by its caption and filter, which are the viewer's
    // own.
    QCOMPARE(chooser.asked()[1].caption, QStringLiteral("Select an Ascii File"));
    QCOMPARE(chooser.asked()[1].filter, QStringLiteral("Text files|*.Txt|All files|*.*"));
    auto *viewer = loader.control<QTreeView>("?ASCII");
    QTRY_COMPARE(viewer->model() ? column(viewer->model(), 0) : QStringList(), QStringList{"solo para ver"});
    QCOMPARE(loader.control<QLineEdit>("?GLO:ARCTMP")->text(), QString());
    QVERIFY(GLO::ARCTMP.isBlank());
    // The viewer's choice is kept in the thread's own name only, while GLO::ARCTMP stays blank;
    // that is why the run below has nothing to load.
    QCOMPARE(m_t->ASCIIFILENAME1.text(), QStringLiteral("vista.txt"));

    loader.press("?BPROCESAR");
    QTRY_COMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown()[0].text, QStringLiteral("Proceso terminado"));
    QVERIFY(!openForm(*m_t));
    // With a blank file name the run ends before the people table is opened, so its file is not
    // even created.
    QVERIFY(!QFile::exists(QStringLiteral("PEO.db")));
}

void TestLoaderWindow::loaderOpenedLaterShowsTheFileChosenLast()
{
    writeFile(QStringLiteral("gente.txt"), "Ana;Perez;F\n");
    GLO::ARCTMP = "gente.txt";
    RunningLoader loader(*m_t);
    QCOMPARE(loader.control<QLineEdit>("?GLO:ARCTMP")->text(), QStringLiteral("gente.txt"));
    auto *viewer = loader.control<QTreeView>("?ASCII");
    // Checked without waiting: the file is already on show when the loader has finished opening.
    QVERIFY(viewer->model());
    QCOMPARE(column(viewer->model(), 0), QStringList{"Ana;Perez;F"});
}

// "&Nuevo", "&Editar" and "&Borrar" run the field-map form on the loader's
// thread for the list's table name; the list shows what they did.
void TestLoaderWindow::mapButtonsRunTheFieldMapForm()
{
    addFieldMap(*m_t, {{"PEO", 1, 2, "PEO:FIRSTNAME"}});
    BoxScript boxes;
    RunningLoader loader(*m_t);
    auto *list = loader.control<fw::BrowseView>("?LIST");
    QTRY_COMPARE(list->model()->rowCount(), 1);

    loader.press("?INSERT");
    fw::WindowManager *form = nullptr;
    QTRY_VERIFY((form = OpenWindow(QStringLiteral("QuickWindow"))));
    QCOMPARE(form->topLevel()->windowTitle(), QStringLiteral("Adicionando Registro"));
    // The addresses are compared, so it must be the very same thread and not one with equal data.
    // The cast brings the fixture's pointer to the base type that thread() refers to.
    QCOMPARE(&form->thread(), static_cast<rt::LogicalThread *>(m_t.get()));
    QCOMPARE(controlOf<QLineEdit>(form, "?IDCAMPOS:TABLA")->text(), QStringLiteral("PEO"));
    QCOMPARE(GLO::TABLA.text(), QStringLiteral("PEO"));
    QVERIFY(!loader.window()->window()->isEnabled());
    type(controlOf<QLineEdit>(form, "?IDCAMPOS:ORDEN"), QStringLiteral("2"));
    controlOf<QPushButton>(form, "?BCAMPO")->click();
    fw::WindowManager *picker = nullptr;
    QTRY_VERIFY((picker = OpenWindow(QStringLiteral("Window"))));
    auto *fields = controlOf<fw::BrowseView>(picker, "?LIST");
    QTRY_COMPARE(fields->model()->rowCount(), 4);
    // Rows count from 0, so row 2 is the third of the four fields, PEO:LASTNAME.
    fields->setCurrentIndex(fields->model()->index(2, 0));
    controlOf<QPushButton>(picker, "?BELEJIR")->click();
    QTRY_COMPARE(controlOf<QLineEdit>(form, "?IDCAMPOS:CAMPO")->text(), QStringLiteral("PEO:LASTNAME"));
    controlOf<QPushButton>(form, "?OK")->click();
    // Input returns to the loader only after the form has ended; pressing its next button earlier
    // would meet a disabled window.
    QTRY_VERIFY(loader.window()->window()->isEnabled());
    QTRY_COMPARE(column(list->model(), CampoColumn), (QStringList{"PEO:FIRSTNAME", "PEO:LASTNAME"}));

    // The new row is highlighted; "&Editar" opens it, "&Borrar" asks and opens no form.
    loader.press("?CHANGE");
    // The pointer to the first form is out of date by now, so the window is looked up again.
    QTRY_VERIFY((form = OpenWindow(QStringLiteral("QuickWindow"))));
    QCOMPARE(form->topLevel()->windowTitle(), QStringLiteral("Editando Registro"));
    QCOMPARE(controlOf<QLineEdit>(form, "?IDCAMPOS:ORDEN")->text(), QStringLiteral("2"));
    controlOf<QPushButton>(form, "?CANCEL")->click();
    QTRY_VERIFY(loader.window()->window()->isEnabled());
    // Must be queued before the button is pressed, since the deletion goes ahead only on a Yes.
    boxes.answer(rt::BUTTON_YES);
    loader.press("?DELETE");
    QTRY_COMPARE(column(list->model(), CampoColumn), QStringList{"PEO:FIRSTNAME"});
    // This is the whole list of boxes for the test, so inserting and the cancelled edit raised
    // none.
    QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Confirmar Borrado")});
    // Read past the program's own table classes: the added row has gone from the file, not just
    // from the list, and the first one is unchanged.
    QCOMPARE(
        rawQuery(QStringLiteral("IDCAMPOS.db"), QStringLiteral("SELECT TABLA, ORDEN, IDCAMPO, CAMPO FROM IDCAMPOS")),
        QStringList{QStringLiteral("PEO|1|2|PEO:FIRSTNAME")});
}

// "Ver Registro Cargados" lists the people on the loader's own thread; the
// loader takes no input until the list is closed.
void TestLoaderWindow::peoplePickerRunsOnTheLoadersThread()
{
    RunningLoader loader(*m_t);
    loader.press("?BPEOPLE");
    fw::WindowManager *picker = nullptr;
    QTRY_VERIFY((picker = OpenWindow(QStringLiteral("QuickWindow"))));
    // The people list and the field-map form share the window name QuickWindow, so the title tells
    // which of them was opened.
    QCOMPARE(picker->topLevel()->windowTitle(), QStringLiteral("Browse the people File"));
    QCOMPARE(&picker->thread(), static_cast<rt::LogicalThread *>(m_t.get()));
    QVERIFY(!loader.window()->window()->isEnabled());
    controlOf<QPushButton>(picker, "?CLOSE")->click();
    QTRY_VERIFY(loader.window()->window()->isEnabled());
    // Once the loader has input again, no picker window may remain.
    QVERIFY(!OpenWindow(QStringLiteral("QuickWindow")));

    loader.press("?CLOSE");
    QTRY_VERIFY(loader.ended());
    QCOMPARE(int(m_t->GlobalResponse), int(fw::RequestCancelled));
    // An ended loader must leave no procedure name behind in the thread's error state, or later
    // messages would carry it.
    QCOMPARE(GlobalErrors.procedureName(m_t->GlobalErrorStatus), QString());
}

// The macro needs only the class declared above, so the two functions after it still belong to the
// test.
QTEST_MAIN(TestLoaderWindow)
void TestLoaderWindow::choosersOfferEveryFileAfterTheTextFiles_data()
{
    QTest::addColumn<bool>("fastLoad");
    QTest::newRow("the loader") << false;
    QTest::newRow("the fast load") << true;
}

// A .csv or a file without an extension can be chosen too.
void TestLoaderWindow::choosersOfferEveryFileAfterTheTextFiles()
{
    QFETCH(bool, fastLoad);
    writeFile(QStringLiteral("gente.csv"), "Ana;Perez;F\n");
    FileChooserScript chooser;
    chooser.choose(QDir::current().absoluteFilePath(QStringLiteral("gente.csv")));
    // Each window lives in its own branch, so only one of the two programs runs for a data row and
    // it is gone before the filter is examined.
    if (fastLoad) {
        RunningFastLoad window(*m_t);
        window.press("?BUSCARARCHIVO");
        QTRY_COMPARE(chooser.asked().size(), 1);
    } else {
        RunningLoader loader(*m_t);
        loader.press("?BUSCARARCHIVO");
        QTRY_COMPARE(chooser.asked().size(), 1);
    }
    // The filter alternates names and masks between bars; turned into Qt's form it gives two
    // entries. The text files come first, and a Qt file dialog starts with its first filter.
    QCOMPARE(rt::fileDialogFilters(chooser.asked()[0].filter),
             (QStringList{"Txt file (*.txt)", "Todos los archivos (*)"}));
}

#include "tst_loaderwindow.moc"
