// The table managers as a procedure uses them: lazy opening with creation,
// the opening ladder's messages, auto-numbering, duplicate keys, the alias.
#include "common/Fixture.h"

#include "core/Globals.h"
#include "core/TableManagers.h"
#include "platform/framework/files/ViewManager.h"
#include "platform/framework/messages/MessageIds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

// Drives the table managers through a Thread, as a procedure would, and checks the outcome from
// outside with raw SQL and file listings. A case usually announces a table through Relate, and the
// first use through Access then opens or creates it. BoxScript collects the message boxes shown
// meanwhile, and a fatal end arrives as a Halted exception. The same cases serve SQLite files and
// a database server, with teststore::onServer() choosing where data or expectations differ. Some
// cases start a helper process that writes to or holds a table at the same time.
class TestTableManagers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { initServices(); }
    // Runs before each case and each data row, so every row starts with an empty directory and a
    // new thread. The directory comes first because the thread's tables are made in it.
    void init()
    {
        m_dir = std::make_unique<ScratchDir>();
        m_t = newThread();
    }
    // Reverse order of init(): the thread must be gone before the directory that holds its tables
    // is removed.
    void cleanup()
    {
        m_t.reset();
        m_dir.reset();
    }

    void missingFileIsCreatedOnFirstUseWithoutAMessage();
    void startingAndAnnouncingCreatesNoFile();
    void autoNumbering_data();
    void autoNumbering();
    void autoNumberingAfterCancelledInsert();
    void primingIsTheFirstUse();
    void primedRecordIsCompletedWhereItWasAdded();
    void rangeOnACaseInsensitiveKeyIgnoresLetterCase();
    void duplicateKeys_data();
    void duplicateKeys();
    void aliasSeesTheOthersWrites();
    void twoThreadsKeepTheirOwnPositions();
    void secondProcessWritesTheSameFile();
    void damagedKeysAreRebuilt();
    void fileThatIsNotOursEndsTheProgramUntouched_data();
    void fileThatIsNotOursEndsTheProgramUntouched();
    void writeDeniedOpensReadOnly();
    void lockKeptLongerThanAnOpenWaitsIsToldAtOnce();
    void folderInPlaceOfTheFileIsNamedPlainly();
    void useBeforeOpenIsAProgrammingError();

private:
    void addPerson(Thread &t, const char *first, const char *last, const char *gender = "F");
    // Declared before m_t so that, if cleanup() has not run, destruction in reverse order still
    // ends the thread before its directory.
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<Thread> m_t;
};

// Leaves the identifier to insert(), which numbers the record; afterwards t.PEO.ID holds that
// number. A failing QCOMPARE marks the case as failed but returns only from this helper, so the
// caller carries on.
void TestTableManagers::addPerson(Thread &t, const char *first, const char *last, const char *gender)
{
    t.PEO.FIRSTNAME = first;
    t.PEO.LASTNAME = last;
    t.PEO.GENDER = gender;
    QCOMPARE(t.Access.people->insert(), fw::Benign);
}

void TestTableManagers::missingFileIsCreatedOnFirstUseWithoutAMessage()
{
    BoxScript boxes;
    QVERIFY(!teststore::tableExists("PEO"));
    m_t->Relate.people->open();
    QVERIFY(!teststore::tableExists("PEO")); // announced, not opened
    m_t->Access.people->SetKey(PEO::KeyId);
    // Notify is the ordinary answer when there is no further record. Reading alone is enough to
    // create the table; nothing has been inserted yet.
    QCOMPARE(m_t->Access.people->next(), fw::Notify); // empty
    QVERIFY(teststore::tableExists("PEO"));
    QVERIFY(boxes.shown().isEmpty());
    QCOMPARE(rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT count(*) FROM PEO")), QStringList{"0"});
}

void TestTableManagers::startingAndAnnouncingCreatesNoFile()
{
    m_t->Relate.MENUS->SetOpenRelated();
    m_t->Relate.MENUS->open();
    // With UseType::Benign this leaves nothing on disk, unlike the plain UseFile() in
    // autoNumbering(), which has to make the table before raw SQL can fill it.
    m_t->Access.USXMN->UseFile(fw::UseType::Benign);
    m_t->Relate.MENUS->close();
    // Files and server tables are both listed, so the case holds for either kind of store.
    QCOMPARE(QDir().entryList(QDir::Files), QStringList());
    QCOMPARE(teststore::serverTables(), QStringList());
}

void TestTableManagers::autoNumbering_data()
{
    QTest::addColumn<QStringList>("stored"); // identifiers, as SQL values another program may write
    QTest::addColumn<int>("shown");          // what the buffer carries before the insert
    QTest::addColumn<int>("expected");
    QTest::newRow("empty table") << QStringList{} << 0 << 1;
    // The highest stored number decides: 12 + 1 = 13, not 3 + 1 = 4 from the record added last.
    QTest::newRow("after the highest, not the last added") << QStringList{"7", "12", "3"} << 0 << 13;
    // The 99 left in the buffer is ignored: the highest stored identifier is 4, so the new record
    // gets 5.
    QTest::newRow("whatever the buffer shows") << QStringList{"4"} << 99 << 5;
    // A server's column takes only what its type holds; a SQLite column
    // takes whatever another program writes.
    if (teststore::onServer())
        return;
    // Text and blobs sort after every number and read below 1: the next
    // number once came from them, and repeated one.
    QTest::newRow("identifiers that are no number count for none")
        << QStringList{"4", "'doce'", "x'FF'", "NULL"} << 0 << 5;
    // 9.75 counts as 9, which is still above 2, so the next number is 10.
    QTest::newRow("a real counts as its integer") << QStringList{"9.75", "2"} << 0 << 10;
    // Numbering never continues from a negative highest value: -4 would give -3, and the text
    // counts for nothing, so the first number is 1.
    QTest::newRow("nothing above 0: from 1") << QStringList{"-4", "'x'"} << 0 << 1;
}

void TestTableManagers::autoNumbering()
{
    QFETCH(QStringList, stored);
    QFETCH(int, shown);
    QFETCH(int, expected);
    auto &people = *m_t->Access.people;
    m_t->Relate.people->open();
    // The raw inserts below need the PEO table to exist, and announcing it with open() does not
    // create it.
    people.UseFile();
    for (const QString &id : stored)
        rawQuery(QStringLiteral("PEO.db"),
                 QStringLiteral("INSERT INTO PEO(ID, FIRSTNAME, LASTNAME, GENDER) VALUES(%1, 'x', 'y', 'M')").arg(id));
    // Placed in the buffer just before the insert, to show that the insert replaces it with its
    // own number.
    m_t->PEO.ID = shown;
    addPerson(*m_t, "Ana", "Perez");
    QCOMPARE(m_t->PEO.ID, expected);
    QCOMPARE(rawQuery(QStringLiteral("PEO.db"),
                      QStringLiteral("SELECT FIRSTNAME, LASTNAME FROM PEO WHERE ID = %1").arg(expected)),
             QStringList{"Ana|Perez"});
}

void TestTableManagers::autoNumberingAfterCancelledInsert()
{
    auto &people = *m_t->Access.people;
    m_t->Relate.people->open();
    addPerson(*m_t, "Ana", "Perez");
    addPerson(*m_t, "Luis", "Gomez");

    // Priming adds the numbered record at once ...
    QCOMPARE(people.primeRecord(), fw::Benign);
    // Two records are stored, so the primed one takes 2 + 1 = 3. The count below already includes
    // it, although insert() has not been called.
    QCOMPARE(m_t->PEO.ID, 3);
    QCOMPARE(rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT count(*) FROM PEO")), QStringList{"3"});
    // ... and cancelling the insert leaves nothing behind.
    QCOMPARE(m_t->Relate.people->cancelAutoInc(), fw::Benign);
    QCOMPARE(rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT ID FROM PEO ORDER BY ID")),
             (QStringList{"1", "2"}));

    addPerson(*m_t, "Eva", "Ruiz");
    // The cancelled record is gone and 2 is the highest number again, so 3 is given out a second
    // time.
    QCOMPARE(m_t->PEO.ID, 3);

    // A primed record that is completed is written again as a change.
    QCOMPARE(people.primeRecord(), fw::Benign);
    m_t->PEO.FIRSTNAME = "Marta";
    QCOMPARE(people.insert(), fw::Benign);
    // Four rows, not five: insert() filled in the row that primeRecord() had added under number 4
    // instead of adding another.
    QCOMPARE(rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT ID, FIRSTNAME FROM PEO ORDER BY ID")),
             (QStringList{"1|Ana", "2|Luis", "3|Eva", "4|Marta"}));
}

void TestTableManagers::primingIsTheFirstUse()
{
    m_t->Relate.people->open();
    // No read or insert comes before this, so primeRecord() itself has to open and create the
    // table. An empty table gives number 1.
    QCOMPARE(m_t->Access.people->primeRecord(), fw::Benign);
    QCOMPARE(m_t->PEO.ID, 1);
    QCOMPARE(rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT ID FROM PEO")), QStringList{"1"});
}

void TestTableManagers::primedRecordIsCompletedWhereItWasAdded()
{
    auto &people = *m_t->Access.people;
    m_t->Relate.people->open();
    addPerson(*m_t, "Ana", "Perez");
    addPerson(*m_t, "Luis", "Gomez");
    QCOMPARE(people.primeRecord(), fw::Benign);
    // Taken after priming, so the copy carries the new number 3. The fetch below overwrites the
    // same buffer with record 1, and restoreBuffer() brings the primed fields back.
    const QByteArray primed = people.saveBuffer();
    // Something else reads the same table meanwhile, as a list does.
    m_t->PEO.ID = 1;
    QCOMPARE(people.Fetch(PEO::KeyId), fw::Benign);
    people.restoreBuffer(primed);
    m_t->PEO.FIRSTNAME = "Eva";
    m_t->PEO.LASTNAME = "Ruiz";
    BoxScript boxes;
    // The last record read is now number 1, while the buffer holds number 3. The insert must
    // complete row 3: changing row 1 would spoil Ana's record, and adding a row would repeat a
    // number.
    QCOMPARE(people.insert(), fw::Benign);
    QVERIFY(boxes.shown().isEmpty());
    QCOMPARE(rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT ID, FIRSTNAME, LASTNAME FROM PEO ORDER BY ID")),
             (QStringList{"1|Ana|Perez", "2|Luis|Gomez", "3|Eva|Ruiz"}));
}

void TestTableManagers::rangeOnACaseInsensitiveKeyIgnoresLetterCase()
{
    m_t->Relate.people->open();
    addPerson(*m_t, "a", "perez");
    addPerson(*m_t, "b", "Gomez");
    addPerson(*m_t, "c", "Perez");
    addPerson(*m_t, "d", "PEREZ");
    addPerson(*m_t, "e", "Perezoso");
    fw::ViewManager view;
    view.Init(*m_t->Relate.people);
    view.AddSortOrder(PEO::KeyLastName);
    // The limit is a function that returns the value, here "Perez". It matches perez, Perez and
    // PEREZ but not Perezoso, which only begins with it, so the whole name is compared.
    view.AddRange(3, [] { return QByteArray("Perez"); });
    view.open();
    view.Reset();
    QStringList read;
    while (view.next() == fw::Benign)
        read << m_t->PEO.FIRSTNAME.text();
    // The three names are equal under this key, and they are read in the order in which they were
    // added.
    QCOMPARE(read, (QStringList{"a", "c", "d"}));
    view.Kill();
}

void TestTableManagers::duplicateKeys_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<ManagersOn>("managers");
    QTest::addColumn<QStringList>("first"); // the fields of the first record
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QString>("keyDescription"); // empty: both are stored

    // The data function runs before init() has made the thread for any row, so a row cannot hold
    // references to managers. It carries a function that finds them once the thread exists.
    const ManagersOn users = [](Thread &t) { return Managers{*t.Access.USUSU, *t.Relate.USUSU}; };
    const ManagersOn map = [](Thread &t) { return Managers{*t.Access.IDCAMPOS, *t.Relate.IDCAMPOS}; };
    // Letter case is ignored for accented letters too, so é and É clash as much as j and J do.
    QTest::newRow("user name in other letter case")
        << "USUSU" << users << QStringList{"josé", "a"} << QStringList{"JOSÉ", "b"} << "Por Usuario";
    QTest::newRow("user name with ñ and Ñ")
        << "USUSU" << users << QStringList{"Muñoz", "a"} << QStringList{"MUÑOZ", "b"} << "Por Usuario";
    QTest::newRow("different users") << "USUSU" << users << QStringList{"ana", "a"} << QStringList{"eva", "b"} << "";
    // In contrast to user names, letter case counts here: PEO and peo are different tables and
    // both rows are stored.
    QTest::newRow("map rows of table names differing in case")
        << "IDCAMPOS" << map << QStringList{"PEO", "2", "x", "1"} << QStringList{"peo", "2", "x", "1"} << "";
    // The first and fourth values are the same (PEO and 1) while the second differs (2 and 3), so
    // only the key described as "Por Id. Campo" is broken.
    QTest::newRow("map row with the same order") << "IDCAMPOS" << map << QStringList{"PEO", "2", "x", "1"}
                                                 << QStringList{"PEO", "3", "x", "1"} << "Por Id. Campo";
    // Here the first and second values are the same (PEO and 2) while the fourth differs (1 and
    // 2), so the other key, "Por Id. Campos", is the one reported.
    QTest::newRow("map row with the same field") << "IDCAMPOS" << map << QStringList{"PEO", "2", "x", "1"}
                                                 << QStringList{"PEO", "2", "x", "2"} << "Por Id. Campos";
}

void TestTableManagers::duplicateKeys()
{
    QFETCH(QString, table);
    QFETCH(ManagersOn, managers);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QString, keyDescription);

    const auto [file, relate] = managers(*m_t);
    relate.open();
    // A structured binding cannot be captured by clang 14's lambdas.
    fw::FileManager &target = file;
    // Fields are counted from 1, so values[0] goes into Field(1). All values are assigned as
    // Windows-1252 text, numbers such as "2" included.
    auto fill = [&](const QStringList &values) {
        for (int i = 0; i < values.size(); ++i)
            target.Field(i + 1).assign(cp1252::fromQString(values[i]));
    };
    BoxScript boxes;
    fill(first);
    QCOMPARE(file.insert(), fw::Benign);
    fill(second);
    // The level is kept rather than compared at once, because the row decides whether Benign or
    // Notify is right.
    const fw::Level l = file.insert();
    const QString rows = table + QLatin1String(".db");
    if (keyDescription.isEmpty()) {
        QCOMPARE(l, fw::Benign);
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(rawQuery(rows, QStringLiteral("SELECT count(*) FROM %1").arg(table)), QStringList{"2"});
    } else {
        QCOMPARE(l, fw::Notify);
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown()[0].caption, QStringLiteral("Error Clave Duplicada"));
        QCOMPARE(boxes.shown()[0].text,
                 QStringLiteral("Agregar este registro crea una clave duplicada para la clave: ") + keyDescription);
        // The refused record must not be stored either: the count stays at 1, the first record.
        QCOMPARE(rawQuery(rows, QStringLiteral("SELECT count(*) FROM %1").arg(table)), QStringList{"1"});
    }
}

// The people and A_PEOPLE managers have separate buffers, PEO and A_PEO, over one stored table.
// Each step writes through one manager and reads through the other, so a value can only arrive by
// way of the store.
void TestTableManagers::aliasSeesTheOthersWrites()
{
    m_t->Relate.people->open();
    m_t->Relate.A_PEOPLE->open();
    addPerson(*m_t, "Ana", "Perez");
    m_t->A_PEO.ID = 1;
    QCOMPARE(m_t->Access.A_PEOPLE->Fetch(A_PEO::KeyId), fw::Benign);
    QCOMPARE(m_t->A_PEO.LASTNAME.text(), QStringLiteral("Perez"));

    m_t->A_PEO.LASTNAME = QStringLiteral("Pérez Gil");
    QCOMPARE(m_t->Access.A_PEOPLE->update(), fw::Benign);
    m_t->PEO.ID = 1;
    QCOMPARE(m_t->Access.people->Fetch(PEO::KeyId), fw::Benign);
    QCOMPARE(m_t->PEO.LASTNAME.text(), QStringLiteral("Pérez Gil"));

    m_t->A_PEO.FIRSTNAME = "Eva";
    m_t->A_PEO.LASTNAME = "Ruiz";
    QCOMPARE(m_t->Access.A_PEOPLE->insert(), fw::Benign);
    // The alias numbers from the shared table: record 1 was added through people, so this one gets
    // 2.
    QCOMPARE(m_t->A_PEO.ID, 2);
    m_t->Access.people->SetKey(PEO::KeyLastName);
    QStringList order;
    while (m_t->Access.people->next() == fw::Benign)
        order << m_t->PEO.FIRSTNAME.text();
    // Sorted by last name, Pérez Gil comes before Ruiz, so Ana is read before Eva. The name
    // changed through the alias is therefore in the key as well.
    QCOMPARE(order, (QStringList{"Ana", "Eva"}));
}

// Each thread has its own managers and buffers. The reads are interleaved: two here, one there,
// one here, one there.
void TestTableManagers::twoThreadsKeepTheirOwnPositions()
{
    m_t->Relate.people->open();
    for (const char *last : {"A", "B", "C", "D"})
        addPerson(*m_t, "x", last);
    auto other = newThread();
    other->Relate.people->open();
    m_t->Access.people->SetKey(PEO::KeyId);
    other->Access.people->SetKey(PEO::KeyId);
    QStringList mine, theirs;
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(m_t->Access.people->next(), fw::Benign);
        mine << m_t->PEO.LASTNAME.text();
    }
    // With a shared position this read would give C, the record after A and B. It has to give A,
    // the first one for this thread.
    QCOMPARE(other->Access.people->next(), fw::Benign);
    theirs << other->PEO.LASTNAME.text();
    QCOMPARE(m_t->Access.people->next(), fw::Benign);
    mine << m_t->PEO.LASTNAME.text();
    QCOMPARE(other->Access.people->next(), fw::Benign);
    theirs << other->PEO.LASTNAME.text();
    QCOMPARE(mine, (QStringList{"A", "B", "C"}));
    QCOMPARE(theirs, (QStringList{"A", "B"}));
    other->Relate.people->close();
}

void TestTableManagers::secondProcessWritesTheSameFile()
{
    m_t->Relate.people->open();
    addPerson(*m_t, "first", "here");
    QProcess writer;
    writer.setWorkingDirectory(m_dir->path());
    // The helper's output appears in the test's own output, so its messages can be read when the
    // case fails.
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(QStringLiteral(HELPER_DIR "/helper_people_writer"), {QStringLiteral("200")});
    // Waiting for the start lets the helper's 200 inserts compete with the 200 below for the same
    // next numbers.
    QVERIFY(writer.waitForStarted());
    for (int i = 0; i < 200; ++i)
        addPerson(*m_t, "here", "here");
    QVERIFY(writer.waitForFinished(60000));
    QCOMPARE(writer.exitCode(), 0);
    // Every record of both writers is there, each with a number of its own.
    QCOMPARE(
        rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT count(*), count(DISTINCT ID), max(ID) FROM PEO")),
        QStringList{"401|401|401"});
    QCOMPARE(rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT count(*) FROM PEO WHERE FIRSTNAME = 'there'")),
             QStringList{"200"});
}

void TestTableManagers::damagedKeysAreRebuilt()
{
    m_t->Relate.people->open();
    addPerson(*m_t, "Ana", "Perez");
    // Closed before the index is dropped, and then opened through a new thread, so that the damage
    // is met by a fresh opening.
    m_t->Relate.people->close();
    rawQuery(QStringLiteral("PEO.db"), QStringLiteral("DROP INDEX PEO_KeyLastName"));

    auto t = newThread();
    BoxScript boxes;
    t->Relate.people->open();
    t->Access.people->SetKey(PEO::KeyLastName);
    // The read that finds the key missing still succeeds: the key is rebuilt within the same call
    // and the caller gets its record after one message.
    QCOMPARE(t->Access.people->next(), fw::Benign);
    QCOMPARE(t->PEO.FIRSTNAME.text(), QStringLiteral("Ana"));
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown()[0].caption, QStringLiteral("Clave Inválida"));
    QCOMPARE(boxes.shown()[0].text, QStringLiteral("PEO : Clave inválida. Clave debe ser reconstruida."));
    // PostgreSQL folds unquoted names to lower case, so the index is looked up there as
    // peo_keylastname, while SQLite keeps the name as it was written.
    QCOMPARE(rawQuery(QStringLiteral("PEO.db"),
                      teststore::onServer()
                          ? QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = 'peo_keylastname' "
                                           "AND schemaname = current_schema()")
                          : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'PEO_KeyLastName'")),
             QStringList{"1"});
    t->Relate.people->close();
}

void TestTableManagers::fileThatIsNotOursEndsTheProgramUntouched_data()
{
    QTest::addColumn<QByteArray>("content");
    if (teststore::onServer()) {
        // The statements that make, in the case's schema, a table of that name that is not ours.
        QTest::newRow("a table of another program")
            << QByteArray("CREATE TABLE peo (number integer, total real); INSERT INTO peo VALUES (1, 9.5)");
        QTest::newRow("named in our catalogue, other columns")
            << QByteArray("CREATE TABLE traspaso_tables (name text PRIMARY KEY, application_id integer NOT NULL, "
                          "layout integer NOT NULL); INSERT INTO traspaso_tables VALUES ('peo', 1414681424, 1); "
                          "CREATE TABLE peo (rowid bigint, id integer); INSERT INTO peo VALUES (1, 7)");
        // The two UPDATE rows change the catalogue entry of a genuine table, so the test makes
        // that table first.
        QTest::newRow("ours, in a newer layout") << QByteArray("UPDATE traspaso_tables SET layout = 2");
        QTest::newRow("marked as another program's") << QByteArray("UPDATE traspaso_tables SET application_id = 7");
        return;
    }
    QTest::newRow("not a database") << QByteArray("Ana;Perez;F\nLuis;Gomez;M\n").repeated(50);
    // Empty content is the sign for the test to build the database itself, through SQL.
    QTest::newRow("a database of something else") << QByteArray(); // made in the test
    // The explicit length of 16 keeps the zero byte that ends SQLite's signature. With 84 more
    // bytes the file is 100 long, the size of a SQLite header, with no table content after it.
    QTest::newRow("truncated") << QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\x01');
}

void TestTableManagers::fileThatIsNotOursEndsTheProgramUntouched()
{
    QFETCH(QByteArray, content);
    QByteArray bytes;
    if (teststore::onServer()) {
        // The catalogue and its entry for the table must exist before an UPDATE can alter them, so
        // ordinary use creates both. The new thread then opens the altered table from the start.
        if (content.startsWith("UPDATE")) {
            m_t->Relate.people->open();
            addPerson(*m_t, "Ana", "Perez");
            m_t->Relate.people->close();
            m_t = newThread();
        }
        QVERIFY(Db(QStringLiteral("PEO.db")).exec(content));
        // A server has no file to compare, so the table's rows, joined as text, stand for its
        // content.
        bytes = rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT * FROM peo")).join('\n').toUtf8();
    } else if (content.isEmpty()) {
        rawQuery(QStringLiteral("PEO.db"), QString()); // creates nothing: the file must exist first
        QFile f(QStringLiteral("PEO.db"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        rawQuery(QStringLiteral("PEO.db"), QStringLiteral("CREATE TABLE invoices(number INTEGER, total REAL)"));
        rawQuery(QStringLiteral("PEO.db"), QStringLiteral("INSERT INTO invoices VALUES(1, 9.5)"));
    } else {
        QFile f(QStringLiteral("PEO.db"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    if (!teststore::onServer()) {
        // Read before the managers touch the file, so that the comparison at the end covers every
        // byte.
        QFile before(QStringLiteral("PEO.db"));
        QVERIFY(before.open(QIODevice::ReadOnly));
        bytes = before.readAll();
    }

    BoxScript boxes;
    // Announcing does not look at the file, so this stays outside the try block. The refusal comes
    // with the first use below.
    m_t->Relate.people->open();
    bool halted = false;
    try {
        m_t->Access.people->SetKey(PEO::KeyId);
        m_t->Access.people->next();
    } catch (const Halted &h) {
        halted = true;
        QCOMPARE(h.exitCode, 1);
    }
    QVERIFY(halted);
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown()[0].caption, QStringLiteral("Error de Acceso"));
    // The reason in the middle of the message differs from row to row, so only its beginning and
    // end are compared.
    QVERIFY2(boxes.shown()[0].text.startsWith(QStringLiteral("Archivo (PEO) no pudo ser abierto.  Error: ")),
             qPrintable(boxes.shown()[0].text));
    QVERIFY(boxes.shown()[0].text.endsWith(QStringLiteral("Press OK to end this application")));
    if (teststore::onServer()) {
        QCOMPARE(rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT * FROM peo")).join('\n').toUtf8(), bytes);
        return;
    }
    QFile after(QStringLiteral("PEO.db"));
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), bytes);
}

void TestTableManagers::writeDeniedOpensReadOnly()
{
    m_t->Relate.people->open();
    addPerson(*m_t, "Ana", "Perez");
    m_t->Relate.people->close();

    QProcess holder;
    holder.setWorkingDirectory(m_dir->path());
    holder.start(QStringLiteral(HELPER_DIR "/helper_people_writer"), {QStringLiteral("hold")});
    // Without this wait the table could be opened before the helper holds it, and no message would
    // appear.
    QVERIFY(holder.waitForReadyRead(10000)); // it says when it holds the file

    auto t = newThread();
    BoxScript boxes;
    t->Relate.people->open();
    t->Access.people->SetKey(PEO::KeyId);
    // Being refused write access does not stop the program: the table is opened for reading only,
    // after one message, and the record can be read.
    QCOMPARE(t->Access.people->next(), fw::Benign);
    QCOMPARE(t->PEO.FIRSTNAME.text(), QStringLiteral("Ana"));
    QCOMPARE(boxes.captions(), QStringList{"Acceso Denegado"});
    QCOMPARE(boxes.shown()[0].text, QStringLiteral("No pudo obtener acceso de escritura en Tabla PEO"));
    QVERIFY(t->Access.people->file().isReadOnly());
    // Ending the helper gives up its hold before the table is closed here and the directory is
    // removed.
    holder.kill();
    holder.waitForFinished();
    t->Relate.people->close();
}

// Another program keeps a table locked, even for reading, for longer than an
// open waits (here a fraction of a write's wait): the user is told within the
// open's waits rather than kept before a frozen window for as long as the lock.
void TestTableManagers::lockKeptLongerThanAnOpenWaitsIsToldAtOnce()
{
    m_t->Relate.MENUS->open();
    // The table is created and filled before the helper starts, then closed, so that the new
    // thread below has to open it while it is locked.
    m_t->MENUS.IDMENU = "M1";
    QCOMPARE(m_t->Access.MENUS->insert(), fw::Benign);
    m_t->Relate.MENUS->close();

    QProcess holder;
    holder.setWorkingDirectory(m_dir->path());
    holder.start(
        QStringLiteral(HELPER_DIR "/helper_people_writer"),
        {QStringLiteral("hold"), QStringLiteral("MENUS.db"), QStringLiteral("exclusive"), QStringLiteral("4000")});
    QVERIFY(holder.waitForReadyRead(10000));

    auto t = newThread();
    // The open's wait is 300 against 30000 for a write, one hundredth, so an open that used the
    // write's wait would outlast the helper's lock.
    t->Session.setTimeouts(300, 30000);
    BoxScript boxes;
    bool halted = false;
    try {
        t->Relate.MENUS->open();
        t->Access.MENUS->SetKey(MENUS::KEYIDMENU);
        t->Access.MENUS->next();
    } catch (const Halted &) {
        halted = true;
    }
    // Both steps of the ladder are seen in order: write access is refused first, then opening for
    // reading fails too, and that ends the program.
    QCOMPARE(boxes.captions(), (QStringList{"Acceso Denegado", "Error de Acceso"}));
    QVERIFY(halted);
    // This helper is not killed but ends by itself, and it must be gone before cleanup() removes
    // the directory it works in.
    QVERIFY(holder.waitForFinished(10000));
}

void TestTableManagers::folderInPlaceOfTheFileIsNamedPlainly()
{
    // On a server the table is not a file, so there is no place a folder could take.
    SQLITE_ONLY("a folder in the file's place");
    QVERIFY(QDir().mkdir(QStringLiteral("PEO.db")));
    BoxScript boxes;
    m_t->Relate.people->open();
    bool halted = false;
    try {
        m_t->Access.people->SetKey(PEO::KeyId);
        m_t->Access.people->next();
    } catch (const Halted &) {
        halted = true;
    }
    QVERIFY(halted);
    QCOMPARE(boxes.captions(), QStringList{"Error de Acceso"});
    // The whole text is compared, because the point is that the reason names the file and says
    // plainly what is wrong with it.
    QCOMPARE(boxes.shown()[0].text,
             QStringLiteral("Archivo (PEO) no pudo ser abierto.  Error: PEO.db is not a file.  "
                            "Press OK to end this application"));
    // The folder must still be there: it is neither removed nor replaced by a new table file.
    QVERIFY(QFileInfo(QStringLiteral("PEO.db")).isDir());
}

void TestTableManagers::useBeforeOpenIsAProgrammingError()
{
    BoxScript boxes;
    bool halted = false;
    try {
        // No Relate open comes before this, which is the mistake under test. The answer is a fatal
        // end with a caption of its own, not the quiet creation that an announced table gets.
        m_t->Access.people->SetKey(PEO::KeyId);
        m_t->Access.people->next();
    } catch (const Halted &) {
        halted = true;
    }
    QVERIFY(halted);
    QCOMPARE(boxes.captions(), QStringList{"Error de Uso"});
    QVERIFY(boxes.shown()[0].text.startsWith(
        QStringLiteral("Se ha intentado utilizar la tabla (PEO) antes de estar ABIERTA")));
}

// The guiless main makes a QCoreApplication, so the cases run without a display; message boxes are
// checked through BoxScript instead of being seen.
QTEST_GUILESS_MAIN(TestTableManagers)
#include "tst_tablemanagers.moc"
