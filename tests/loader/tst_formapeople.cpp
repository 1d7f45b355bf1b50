// The record form of the load run as its user meets it: the values the run
// left in the buffer, the automatic confirmation, the identifier the table
// gives, the cancel question, a failed insert, and the history key of each
// thread. What lands in PEO.db is read back with a connection of its own.

#include "loader/support/LoaderFixture.h"

#include "core/TableManagers.h"
#include "loader/FormaPeople.h"
#include "platform/framework/windows/DialogUnits.h"
#include "platform/framework/windows/FrameRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <optional>

namespace {

// One form opened on the thread as the load run opens it.
class Form {
public:
    // The thread's buffer and mode must be ready before this runs: FormaPeople starts inside the
    // constructor, and the window is looked up once, right afterwards. m_window stays null if no
    // such window is open.
    explicit Form(Thread &t)
    {
        // Set before run(t), because a QCoro task begins executing as soon as it is called, so
        // FormaPeople is entered in the next statement.
        t.GlobalRequest = fw::InsertRecord;
        m_task.emplace(run(t));
        m_window = OpenWindow(QStringLiteral("QuickWindow"));
    }
    // A failed check returns early from a test, so the form may still be open here. It is
    // cancelled and waited for, because run() still has to write m_done in this object. If the
    // form was changed, Cancel raises a question, and the test must have queued an answer in a
    // BoxScript that outlives the form.
    ~Form()
    {
        if (!closed() && cancel())
            cancel()->click();
        // Runs the event loop for up to QTest's default five seconds, since the form can only
        // finish while events are handled.
        if (!QTest::qWaitFor([this] { return closed(); }))
            qWarning("a form did not close");
    }

    // True once FormaPeople has returned, not merely when its window has gone, so the response and
    // the stored rows can be read after it.
    bool closed() const { return m_done; }
    fw::WindowManager *window() const { return m_window; }
    template <typename T = QWidget>
    T *control(const char *name) const
    {
        // The window may no longer exist after the form has closed, so m_window is not used then.
        // Callers that use the result unchecked must do so while the form is open.
        return closed() ? nullptr : controlOf<T>(m_window, name);
    }
    QLineEdit *first() const { return control<QLineEdit>("?PEO:FIRSTNAME"); }
    QLineEdit *last() const { return control<QLineEdit>("?PEO:LASTNAME"); }
    QLineEdit *gender() const { return control<QLineEdit>("?PEO:GENDER"); }
    QPushButton *ok() const { return control<QPushButton>("?OK"); }
    QPushButton *cancel() const { return control<QPushButton>("?CANCEL"); }

private:
    QCoro::Task<> run(Thread &t)
    {
        co_await FormaPeople(t);
        m_done = true;
    }

    // An optional, so that the task starts in the constructor's body, when m_done already holds
    // false. Started from the initialiser list, a run that finished at once would have its true
    // overwritten by m_done's own initialiser.
    std::optional<QCoro::Task<>> m_task;
    fw::WindowManager *m_window = nullptr;
    bool m_done = false;
};

// The buffer as the run leaves it; the record holds Windows-1252.
void fill(Thread &t, int id, const char *first, const char *last, const char *gender)
{
    t.PEO.ID = id;
    // The literals are decoded from UTF-8: "Pérez" is six bytes here but five letters, and so five
    // bytes, in the record.
    t.PEO.FIRSTNAME = QString::fromUtf8(first);
    t.PEO.LASTNAME = QString::fromUtf8(last);
    t.PEO.GENDER = QString::fromUtf8(gender);
}

} // namespace

class TestFormaPeople : public LoaderSuite {
    Q_OBJECT

private slots:
    void windowAndControlsAsDesigned();
    void modeDecidesWhetherTheFormConfirmsItself_data();
    void modeDecidesWhetherTheFormConfirmsItself();
    void storedIdentifierIsTheTablesNext_data();
    void storedIdentifierIsTheTablesNext();
    void cancelAsksOnlyAfterAChange_data();
    void cancelAsksOnlyAfterAChange();
    void failedAutomaticInsertWaitsForTheUser();
    void historyKeyBringsBackThisThreadsLastRecord();
};

void TestFormaPeople::windowAndControlsAsDesigned()
{
    fill(*m_t, 0, "Ana", "Pérez", "F");
    Form f(*m_t);
    QVERIFY(f.window());
    QCOMPARE(f.window()->topLevel()->windowTitle(), QStringLiteral("Record Will Be Added"));
    // Expected places are given in dialog units and converted by the window's own units, so no
    // pixel sizes are fixed in the test.
    const fw::DialogUnits du = f.window()->units();
    QCOMPARE(f.window()->window()->size(), du.size(193, 98));
    QCOMPARE(f.control("?CURRENTTAB")->geometry(), du.rect(4, 4, 185, 72));
    QCOMPARE(f.control<QTabWidget>("?CURRENTTAB")->tabText(0), QStringLiteral("&1) General"));
    QCOMPARE(f.control<QLabel>("?PEO:ID:PROMPT")->text(), QStringLiteral("&Id:"));
    QCOMPARE(f.control<QLabel>("?PEO:FIRSTNAME:PROMPT")->buddy(), f.first());
    QCOMPARE(f.control<QLabel>("?PEO:LASTNAME:PROMPT")->buddy(), f.last());
    QCOMPARE(f.control<QLabel>("?PEO:GENDER:PROMPT")->buddy(), f.gender());
    // geometry() is relative to the parent widget, so the entry's corner is mapped through global
    // coordinates to get its place in the window, whichever widget holds it.
    QCOMPARE(f.window()->window()->mapFromGlobal(f.first()->mapToGlobal(QPoint(0, 0))), du.point(61, 34));
    QCOMPARE(f.first()->size(), du.size(124, 10));
    QCOMPARE(f.gender()->size(), du.size(40, 10));
    QCOMPARE(f.control("?OK")->geometry(), du.rect(34, 80, 49, 14));
    QCOMPARE(f.control("?CANCEL")->geometry(), du.rect(87, 80, 49, 14));
    QCOMPARE(f.control("?HELP")->geometry(), du.rect(140, 80, 49, 14));
    QVERIFY(f.ok()->isDefault());
    QCOMPARE(f.ok()->toolTip(), QStringLiteral("Accept data and close the window"));
    QCOMPARE(fw::FrameRegistry::statusText(f.ok()), QStringLiteral("Accept data and close the window"));
    QCOMPARE(f.cancel()->toolTip(), QStringLiteral("Cancel operation"));
    QCOMPARE(f.control("?HELP")->toolTip(), QStringLiteral("See Help Window"));
    // The values the run left in the buffer, the identifier shown but not typed into.
    QCOMPARE(f.first()->text(), QStringLiteral("Ana"));
    QCOMPARE(f.last()->text(), QStringLiteral("Pérez"));
    QCOMPARE(f.gender()->text(), QStringLiteral("F"));
    QCOMPARE(f.first()->maxLength(), 30);
    QCOMPARE(f.gender()->maxLength(), 1);
    QVERIFY(f.control<QLabel>("?PEO:ID"));
    QTRY_VERIFY(f.first()->hasFocus());
    // The form can grow, never shrink below its design.
    QCOMPARE(f.window()->topLevel()->minimumSize(), f.window()->topLevel()->size());
}

void TestFormaPeople::modeDecidesWhetherTheFormConfirmsItself_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<bool>("confirms");
    QTest::newRow("A: automatic") << QByteArray("A") << true;
    QTest::newRow("M: manual") << QByteArray("M") << false;
    // The mode is compared exactly: neither this row nor the next counts as "A", so both must wait
    // for the click on OK.
    QTest::newRow("a in lower case is not automatic") << QByteArray("a") << false;
    QTest::newRow("A with a blank after it is not automatic") << QByteArray("A ") << false;
}

void TestFormaPeople::modeDecidesWhetherTheFormConfirmsItself()
{
    QFETCH(QByteArray, mode);
    QFETCH(bool, confirms);
    BoxScript boxes;
    m_t->GLO.OPERACION = mode;
    fill(*m_t, 0, "Ana", "Pérez", "F");
    Form f(*m_t);
    if (confirms) {
        QTRY_VERIFY(f.closed());
        QCOMPARE(int(m_t->GlobalResponse), int(fw::RequestCompleted));
        // The buffer's identifier was 0; the stored 1 is the number an empty table gives.
        QCOMPARE(storedPeople(), QStringList{QStringLiteral("1|Ana|Pérez|F")});
    } else {
        // Many timer events later the form still waits for its user.
        QTest::qWait(400);
        QVERIFY(!f.closed());
        // Nothing may reach the table before the click; otherwise the row found afterwards would
        // not prove that OK stored it.
        QCOMPARE(storedPeople(), QStringList());
        QTest::mouseClick(f.ok(), Qt::LeftButton);
        QTRY_VERIFY(f.closed());
        QCOMPARE(storedPeople(), QStringList{QStringLiteral("1|Ana|Pérez|F")});
    }
    QVERIFY(boxes.shown().isEmpty());
}

void TestFormaPeople::storedIdentifierIsTheTablesNext_data()
{
    QTest::addColumn<std::vector<int>>("existing");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("stored");
    QTest::newRow("empty table, the line gave 999") << std::vector<int>{} << 999 << 1;
    // The next number is the greatest plus one, 7 + 1 = 8. The line's 5 is free in the table and
    // still not used, and the gap at 4 is not filled.
    QTest::newRow("ids 3 and 7, the line gave 5") << std::vector<int>{3, 7} << 5 << 8;
    QTest::newRow("ids 3 and 7, the identifier of an earlier record") << std::vector<int>{3, 7} << 7 << 8;
    QTest::newRow("ids 3 and 7, the line gave 0") << std::vector<int>{3, 7} << 0 << 8;
}

void TestFormaPeople::storedIdentifierIsTheTablesNext()
{
    QFETCH(std::vector<int>, existing);
    QFETCH(int, shown);
    QFETCH(int, stored);
    if (!existing.empty())
        addPeopleWithIds(*m_t, existing);
    m_t->GLO.OPERACION = "A";
    fill(*m_t, shown, "Luis", "Núñez", "M");
    Form f(*m_t);
    // Read before the first wait: the automatic confirmation needs the event loop, and once the
    // form has closed control() gives null. The label still shows the buffer's value, not the
    // number to be stored.
    QCOMPARE(f.control<QLabel>("?PEO:ID")->text(), QString::number(shown));
    QTRY_VERIFY(f.closed());
    const QStringList rows = storedPeople();
    QCOMPARE(rows.size(), int(existing.size()) + 1);
    QCOMPARE(rows.last(), QStringLiteral("%1|Luis|Núñez|M").arg(stored));
    // The buffer takes over the stored number too: with ids 3 and 7 and 5 in the buffer, PEO.ID
    // ends as 8.
    QCOMPARE(m_t->PEO.ID, stored);
}

void TestFormaPeople::cancelAsksOnlyAfterAChange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byCloseBox");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    // An answer of 0 means that no question is expected and none is queued; the button codes must
    // therefore differ from 0.
    QTest::newRow("no change: closes at once") << QString() << false << 0 << true;
    QTest::newRow("no change, close box: closes at once") << QString() << true << 0 << true;
    QTest::newRow("last name changed, Yes: closes") << QStringLiteral("Gómez") << false << int(rt::BUTTON_YES) << true;
    QTest::newRow("last name changed, No: stays on the first field")
        << QStringLiteral("Gómez") << false << int(rt::BUTTON_NO) << false;
    QTest::newRow("changed, close box, No: stays") << QStringLiteral("Gómez") << true << int(rt::BUTTON_NO) << false;
}

void TestFormaPeople::cancelAsksOnlyAfterAChange()
{
    QFETCH(QString, typed);
    QFETCH(bool, byCloseBox);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    BoxScript boxes;
    fill(*m_t, 0, "Ana", "Pérez", "F");
    Form f(*m_t);
    // Typing waits until the form has settled on its first field, so the later focus check shows a
    // return to that field after work in another.
    QTRY_VERIFY(f.first()->hasFocus());
    if (!typed.isEmpty())
        type(f.last(), typed);
    // Queued before the closing is tried, so that the script has its answer when the question
    // comes up.
    if (answer)
        boxes.answer(answer);
    if (byCloseBox)
        f.window()->topLevel()->close();
    else
        QTest::mouseClick(f.cancel(), Qt::LeftButton);
    if (typed.isEmpty()) {
        QTRY_VERIFY(f.closed());
        QVERIFY(boxes.shown().isEmpty());
    } else {
        QTRY_COMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown()[0].caption, QStringLiteral("Cambios no seran Realizados!"));
        QCOMPARE(boxes.shown()[0].text, QStringLiteral("¿Desea Ud.cancelar?"));
    }
    if (closes) {
        QTRY_VERIFY(f.closed());
        QCOMPARE(int(m_t->GlobalResponse), int(fw::RequestCancelled));
    } else {
        QTRY_VERIFY(f.first()->hasFocus());
        QVERIFY(!f.closed());
        QCOMPARE(f.last()->text(), typed);
        // The form is still open and changed, so its destructor's Cancel asks a second time; this
        // Yes lets it close.
        boxes.answer(rt::BUTTON_YES);
    }
    QCOMPARE(storedPeople(), QStringList());
}

// The automatic confirmation is tried once: when the table cannot take the
// record, the user is told, and the form waits on its first field as a manual one.
void TestFormaPeople::failedAutomaticInsertWaitsForTheUser()
{
    addPeopleWithIds(*m_t, {1});
    // One attempt at numbering is enough to bring up the question, so the test does not sit
    // through repeated tries against the locked table.
    m_t->Access.people->AutoNumberAttempts = 1;
    // The table is open already when another program takes it.
    m_t->Relate.people->open();
    QCOMPARE(m_t->Access.people->UseFile(), fw::Benign);
    // An immediate transaction takes SQLite's write lock at once. Other connections can still open
    // the file, but their inserts fail until the holder lets go.
    Holder holder({QStringLiteral("sqlite"), QStringLiteral("PEO.db"), QStringLiteral("immediate")});
    QVERIFY(holder.held());
    BoxScript boxes;
    boxes.answer(rt::BUTTON_NO);     // no new numbering attempt
    boxes.answer(rt::BUTTON_CANCEL); // back to the form
    m_t->GLO.OPERACION = "A";
    fill(*m_t, 0, "Eva", "Ríos", "F");
    Form f(*m_t);
    // Longer than QTRY's usual five seconds, because a write that meets a lock may wait for it
    // before it fails.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.shown().size(), 2, 15000);
    QCOMPARE(boxes.captions(),
             (QStringList{QStringLiteral("Error AutoNumeración"), QStringLiteral("Error al Actualizar")}));
    QTRY_VERIFY(f.first()->hasFocus());
    QVERIFY(holder.release());
    // With the lock gone, a repeated automatic attempt would succeed and show up within this wait.
    // The form still open and the single row, id 1, prove that there was none.
    QTest::qWait(300);
    QVERIFY(!f.closed());
    QCOMPARE(storedPeople().size(), 1);

    QTest::mouseClick(f.ok(), Qt::LeftButton);
    QTRY_VERIFY(f.closed());
    // The click goes through the same insert with the table free again: id 1 exists, so Eva gets
    // 2.
    QCOMPARE(storedPeople().last(), QStringLiteral("2|Eva|Ríos|F"));
    // Balances the open() made before the lock was taken.
    m_t->Relate.people->close();
}

// Ctrl+H brings back the field of the record confirmed last in a form of the same thread.
void TestFormaPeople::historyKeyBringsBackThisThreadsLastRecord()
{
    BoxScript boxes;
    fill(*m_t, 0, "Ana", "Pérez", "F");
    {
        // The scope ends the first form before another is opened on the same thread; its confirmed
        // record is the history used below.
        Form first(*m_t);
        QTRY_VERIFY(first.first()->hasFocus());
        QTest::mouseClick(first.ok(), Qt::LeftButton);
        QTRY_VERIFY(first.closed());
    }
    auto other = newThread();
    fill(*other, 0, "Eva", "Ríos", "M");
    // Two windows named QuickWindow are open once the second form starts; each Form keeps the
    // pointer it got on opening. The thread is declared before this form, so the form is destroyed
    // first.
    Form elsewhere(*other);
    fill(*m_t, 0, "Luis", "Gómez", "M");
    Form second(*m_t);
    QTRY_VERIFY(second.first()->hasFocus());
    QCOMPARE(second.first()->text(), QStringLiteral("Luis"));
    QTest::keyClick(second.first(), Qt::Key_H, Qt::ControlModifier);
    QTRY_COMPARE(second.first()->text(), QStringLiteral("Ana"));
    second.gender()->setFocus();
    QTest::keyClick(second.gender(), Qt::Key_H, Qt::ControlModifier);
    QTRY_COMPARE(second.gender()->text(), QStringLiteral("F"));
    // The key works on one field at a time: Ctrl+H was pressed in the first name and the gender,
    // so the last name keeps the buffer's "Gómez" instead of "Pérez". The stored row mixes both
    // records.
    QCOMPARE(second.last()->text(), QStringLiteral("Gómez"));
    QTest::mouseClick(second.ok(), Qt::LeftButton);
    QTRY_VERIFY(second.closed());
    QCOMPARE(storedPeople().last(), QStringLiteral("2|Ana|Gómez|F"));

    // The other thread has confirmed nothing yet: its history is blank.
    QTRY_VERIFY(elsewhere.first()->isEnabled());
    elsewhere.window()->topLevel()->activateWindow();
    elsewhere.first()->setFocus();
    QTest::keyClick(elsewhere.first(), Qt::Key_H, Qt::ControlModifier);
    QTRY_COMPARE(elsewhere.first()->text(), QString());
    // Blanking "Eva" counts as a change, so the destructor's Cancel will ask; the Yes has to be
    // waiting by then.
    boxes.answer(rt::BUTTON_YES);
}

QTEST_MAIN(TestFormaPeople)
#include "tst_formapeople.moc"
