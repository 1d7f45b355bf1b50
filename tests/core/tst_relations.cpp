// Field validation and the rules between MENUS, USUSU and USXMN, as the
// user sees them in the message boxes and as they land on disk.
#include "common/Fixture.h"

#include "core/Globals.h"
#include "core/TableManagers.h"
#include "platform/runtime/MessageBox.h"

#include <QProcess>
#include <QTest>

// Each test works in its own directory with its own thread, so records don't pass from one test to
// the next. Results are checked in three places: the level returned to the caller, the boxes
// collected by a BoxScript, and the stored rows, read with SQL apart from the table managers.
class TestRelations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { initServices(); }
    void init();
    void cleanup();

    void orderNumberValidation_data();
    void orderNumberValidation();
    void actionValidation_data();
    void actionValidation();
    void lookUpLeavesTheParentAsItWas();
    void renamingAMenuEntryRenamesItsReferences();
    void deletingAReferencedEntryIsRefused();
    void deleteIsCheckedAgainstTheStoredRecord();
    void rulesHoldWithoutTheRelatedTablesOpened();
    void failingChildWriteRollsEverythingBack();
    void fatalEndInsideTheTransactionRollsItBack();
    void duplicateInsideTheTransactionNamesTheKey_data();
    void duplicateInsideTheTransactionNamesTheKey();
    void transactionThatCannotStartWritesNothing();

private:
    void addMenu(const char *id);
    void addUser(const char *name);
    fw::Level addAction(const char *user, const char *menu, const char *action);
    // Declared before the thread, so it is destroyed after it, in the same order that cleanup
    // uses.
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<Thread> m_t;
};

// Runs before each data row. The directory comes before the thread, because the tables opened
// below have their files in it.
void TestRelations::init()
{
    m_dir = std::make_unique<ScratchDir>();
    m_t = newThread();
    // Has to precede open(), so that the tables related to MENUS are opened with it. addUser and
    // addAction insert into USUSU and USXMN without opening them.
    m_t->Relate.MENUS->SetOpenRelated();
    m_t->Relate.MENUS->open();
    m_t->Relate.IDCAMPOS->open();
}

// The thread goes first, since its tables live in the directory.
void TestRelations::cleanup()
{
    m_t.reset();
    m_dir.reset();
}

// Fills the thread's MENUS buffer and inserts it, so the buffer holds this entry afterwards. A
// failed QCOMPARE here marks the test as failed but returns only from this helper, and the calling
// test runs on.
void TestRelations::addMenu(const char *id)
{
    m_t->MENUS.IDMENU = id;
    m_t->MENUS.DESCRIPCION = "d";
    QCOMPARE(m_t->Access.MENUS->insert(), fw::Benign);
}

void TestRelations::addUser(const char *name)
{
    m_t->USUSU.USUARIO = name;
    QCOMPARE(m_t->Access.USUSU->insert(), fw::Benign);
}

// Returns the level instead of checking it, because several tests expect the insert to be refused.
// The user and the menu must already exist for it to succeed.
fw::Level TestRelations::addAction(const char *user, const char *menu, const char *action)
{
    m_t->USXMN.USUARIO = user;
    m_t->USXMN.IDMENU = menu;
    m_t->USXMN.ACCION = action;
    return m_t->Access.USXMN->insert();
}

// The limit lies between 0 and 1: 0 and -3 are refused, and 1 is accepted.
void TestRelations::orderNumberValidation_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("refused");
    QTest::newRow("zero") << 0 << true;
    QTest::newRow("negative") << -3 << true;
    QTest::newRow("one, although the message says greater than 1") << 1 << false;
}

void TestRelations::orderNumberValidation()
{
    QFETCH(int, order);
    QFETCH(bool, refused);
    // Must exist before the insert, so that it catches the box the insert raises.
    BoxScript boxes;
    m_t->IDCAMPOS.TABLA = "PEO";
    m_t->IDCAMPOS.IDCAMPO = 2;
    m_t->IDCAMPOS.ORDEN = std::int16_t(order);
    const fw::Level l = m_t->Access.IDCAMPOS->insert();
    if (!refused) {
        QCOMPARE(l, fw::Benign);
        QVERIFY(boxes.shown().isEmpty());
        return;
    }
    QCOMPARE(l, fw::Notify);
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown()[0].caption, QStringLiteral("Error de Rango"));
    QCOMPARE(boxes.shown()[0].text, QStringLiteral("El valor de Orden debe ser mayor que 1."));
    QCOMPARE(m_t->IDCAMPOS.ORDEN, std::int16_t(order)); // left in the buffer for correcting
    // The refusal has to come before the write, so the table is still empty.
    QCOMPARE(rawQuery(QStringLiteral("IDCAMPOS.db"), QStringLiteral("SELECT count(*) FROM IDCAMPOS")),
             QStringList{"0"});
    // Asked without messages, the check fails silently.
    QCOMPARE(m_t->Access.IDCAMPOS->ValidateFieldServer(4, false), fw::Notify);
    // Still the one box from the insert: the check of field 4, ORDEN, added none.
    QCOMPARE(boxes.shown().size(), 1);
}

// User, menu and action are checked in that order, and the first failure ends the check, so at
// most one box appears. The user ana and the menu M1 are the only parents present.
void TestRelations::actionValidation_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("menu");
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QString>("caption"); // empty: accepted
    QTest::addColumn<QString>("text");

    const QString notInTable = QStringLiteral("Error en Contenido de campo");
    const QString notListed = QStringLiteral("Error en Valor");
    const QString list = QStringLiteral("El valor del campo Accion debe estar en esta lista : "
                                        "'Habilitar','Deshabilitar','Mostrar','Ocultar'.");
    QTest::newRow("valid") << QByteArray("ana") << QByteArray("M1") << QByteArray("Habilitar") << QString()
                           << QString();
    // The parent look-ups ignore letter case: ANA finds ana and m1 finds M1.
    QTest::newRow("user and menu in other letter case")
        << QByteArray("ANA") << QByteArray("m1") << QByteArray("Mostrar") << QString() << QString();
    QTest::newRow("unknown user") << QByteArray("zoe") << QByteArray("M1") << QByteArray("Habilitar") << notInTable
                                  << QStringLiteral("El valor de Usuario debe existir en tabla USUSU.");
    QTest::newRow("unknown user and menu: only the user")
        << QByteArray("zoe") << QByteArray("M9") << QByteArray("Habilitar") << notInTable
        << QStringLiteral("El valor de Usuario debe existir en tabla USUSU.");
    QTest::newRow("unknown menu") << QByteArray("ana") << QByteArray("M9") << QByteArray("Ocultar") << notInTable
                                  << QStringLiteral("El valor de Id. Menu debe existir en tabla MENUS.");
    // Unlike the look-ups, the list of actions is compared with letter case, so "habilitar" is
    // refused.
    QTest::newRow("action in lower case")
        << QByteArray("ana") << QByteArray("M1") << QByteArray("habilitar") << notListed << list;
    // The trailing blank counts too: "Habilitar " is not the listed "Habilitar".
    QTest::newRow("action with a trailing blank")
        << QByteArray("ana") << QByteArray("M1") << QByteArray("Habilitar ") << notListed << list;
    QTest::newRow("empty action") << QByteArray("ana") << QByteArray("M1") << QByteArray() << notListed << list;
}

void TestRelations::actionValidation()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, menu);
    QFETCH(QByteArray, action);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    addUser("ana");
    addMenu("M1");
    BoxScript boxes;
    // constData() of an empty QByteArray points to an empty string and isn't null, so the empty
    // action can be passed on like the others.
    const fw::Level l = addAction(user.constData(), menu.constData(), action.constData());
    if (caption.isEmpty()) {
        QCOMPARE(l, fw::Benign);
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(rawQuery(QStringLiteral("USXMN.db"), QStringLiteral("SELECT count(*) FROM USXMN")), QStringList{"1"});
        return;
    }
    QCOMPARE(l, fw::Notify);
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown()[0].caption, caption);
    QCOMPARE(boxes.shown()[0].text, text);
    QCOMPARE(rawQuery(QStringLiteral("USXMN.db"), QStringLiteral("SELECT count(*) FROM USXMN")), QStringList{"0"});
}

// Inserting into USXMN looks the user up in USUSU, the table this test is stepping through. The
// look-up must give back both the record in the buffer and the place in the sequence, or a
// caller's loop over users would jump.
void TestRelations::lookUpLeavesTheParentAsItWas()
{
    addUser("ana");
    addUser("eva");
    addUser("luz");
    addMenu("M1");
    auto &users = *m_t->Access.USUSU;
    // Starts the sequence by user name, so the order is ana, eva, luz.
    users.SetKey(USUSU::KEYUSUARIO);
    QCOMPARE(users.next(), fw::Benign); // ana
    QCOMPARE(users.next(), fw::Benign); // eva
    // One name that is found and one that isn't, because the place must be restored either way.
    for (const char *who : {"luz", "zoe"}) {
        BoxScript boxes;
        // The level is ignored on purpose: luz is accepted and zoe is refused, and only the effect
        // on USUSU matters here.
        addAction(who, "M1", "Habilitar");
        QCOMPARE(m_t->USUSU.USUARIO.bytes(), QByteArray("eva"));
        // Going on from eva must reach luz. A look-up that had left its own position behind would
        // give another result.
        QCOMPARE(users.next(), fw::Benign);
        QCOMPARE(m_t->USUSU.USUARIO.bytes(), QByteArray("luz"));
        // Starts over and steps twice to stand on eva again, as the next pass of the loop expects.
        users.SetKey(USUSU::KEYUSUARIO);
        users.next();
        users.next();
    }
}

// Two references to M1 must follow the rename to M7, and the reference to M2 must stay as it is.
void TestRelations::renamingAMenuEntryRenamesItsReferences()
{
    addUser("ana");
    addUser("eva");
    addMenu("M1");
    addMenu("M2");
    QCOMPARE(addAction("ana", "M1", "Habilitar"), fw::Benign);
    QCOMPARE(addAction("eva", "M1", "Ocultar"), fw::Benign);
    QCOMPARE(addAction("eva", "M2", "Mostrar"), fw::Benign);

    m_t->MENUS.IDMENU = "M1";
    QCOMPARE(m_t->Access.MENUS->Fetch(MENUS::KEYIDMENU), fw::Benign);
    // The new id is set only after Fetch, which finds the record by the id in the buffer.
    m_t->MENUS.IDMENU = "M7";
    BoxScript boxes;
    // The update goes through Relate, which also carries the change to the references.
    QCOMPARE(m_t->Relate.MENUS->update(), fw::Benign);
    QVERIFY(boxes.shown().isEmpty());
    QCOMPARE(rawQuery(QStringLiteral("MENUS.db"), QStringLiteral("SELECT IDMENU FROM MENUS ORDER BY IDMENU")),
             (QStringList{"M2", "M7"}));
    QCOMPARE(rawQuery(QStringLiteral("USXMN.db"),
                      QStringLiteral("SELECT USUARIO, IDMENU FROM USXMN ORDER BY USUARIO, IDMENU")),
             (QStringList{"ana|M7", "eva|M2", "eva|M7"}));
}

// M1 has a reference and stays; M2 has none and goes. The same rule is then tried on the user, the
// other parent of USXMN.
void TestRelations::deletingAReferencedEntryIsRefused()
{
    addUser("ana");
    addMenu("M1");
    addMenu("M2");
    QCOMPARE(addAction("ana", "M1", "Habilitar"), fw::Benign);

    BoxScript boxes;
    m_t->MENUS.IDMENU = "M1";
    QCOMPARE(m_t->Access.MENUS->Fetch(MENUS::KEYIDMENU), fw::Benign);
    // The refusal comes back as Notify, after one box that names the table holding the reference.
    QCOMPARE(m_t->Relate.MENUS->deleteRecord(false), fw::Notify);
    QCOMPARE(boxes.captions(), QStringList{"Error de Integridad Referencial (Borrado)"});
    QCOMPARE(boxes.shown()[0].text,
             QStringLiteral("Este registro esta siendo referenciado desde la tabla USXMN. Este registro no puede ser "
                            "eliminado mientras exista esta referencia."));

    m_t->MENUS.IDMENU = "M2";
    QCOMPARE(m_t->Access.MENUS->Fetch(MENUS::KEYIDMENU), fw::Benign);
    QCOMPARE(m_t->Relate.MENUS->deleteRecord(false), fw::Benign);
    QCOMPARE(rawQuery(QStringLiteral("MENUS.db"), QStringLiteral("SELECT IDMENU FROM MENUS")), QStringList{"M1"});

    // A user with references stays too.
    m_t->USUSU.USUARIO = "ANA";
    // The key ignores letter case, so "ANA" fetches the record stored as "ana".
    QCOMPARE(m_t->Access.USUSU->Fetch(USUSU::KEYUSUARIO), fw::Benign);
    QCOMPARE(m_t->Relate.USUSU->deleteRecord(false), fw::Notify);
    QCOMPARE(rawQuery(QStringLiteral("USUSU.db"), QStringLiteral("SELECT USUARIO FROM USUSU")), QStringList{"ana"});
}

// The buffer holds an id that nothing refers to, while the stored record is still M1 with one
// reference. Checking the buffer's id would let the delete through and leave ana's row pointing to
// a missing entry.
void TestRelations::deleteIsCheckedAgainstTheStoredRecord()
{
    addUser("ana");
    addMenu("M1");
    QCOMPARE(addAction("ana", "M1", "Habilitar"), fw::Benign);
    m_t->MENUS.IDMENU = "M1";
    QCOMPARE(m_t->Access.MENUS->Fetch(MENUS::KEYIDMENU), fw::Benign);
    m_t->MENUS.IDMENU = "M1 editado"; // edited, not yet written
    BoxScript boxes;
    QCOMPARE(m_t->Relate.MENUS->deleteRecord(false), fw::Notify);
    QCOMPARE(boxes.captions(), QStringList{"Error de Integridad Referencial (Borrado)"});
    QCOMPARE(rawQuery(QStringLiteral("MENUS.db"), QStringLiteral("SELECT IDMENU FROM MENUS")), QStringList{"M1"});
}

// A procedure that opens only the parent still gets the rules, not a fatal end.
void TestRelations::rulesHoldWithoutTheRelatedTablesOpened()
{
    addUser("ana");
    addUser("eva");
    addMenu("M1");
    QCOMPARE(addAction("ana", "M1", "Habilitar"), fw::Benign);
    // A second thread on the same files, with buffers of its own. It opens USUSU alone, while the
    // first thread keeps its tables open.
    auto t = newThread();
    t->Relate.USUSU->open();
    BoxScript boxes;
    t->USUSU.USUARIO = "ana";
    QCOMPARE(t->Access.USUSU->Fetch(USUSU::KEYUSUARIO), fw::Benign);
    QCOMPARE(t->Relate.USUSU->deleteRecord(false), fw::Notify);
    QCOMPARE(boxes.captions(), QStringList{"Error de Integridad Referencial (Borrado)"});
    t->USUSU.USUARIO = "ana";
    QCOMPARE(t->Access.USUSU->Fetch(USUSU::KEYUSUARIO), fw::Benign);
    // The rename must reach USXMN although this thread didn't open it.
    t->USUSU.USUARIO = "anabel";
    QCOMPARE(t->Relate.USUSU->update(), fw::Benign);
    t->USUSU.USUARIO = "eva";
    QCOMPARE(t->Access.USUSU->Fetch(USUSU::KEYUSUARIO), fw::Benign);
    // No row refers to eva, so this delete succeeds.
    QCOMPARE(t->Relate.USUSU->deleteRecord(false), fw::Benign);
    // Still the single caption from the refused delete: neither the rename nor the second delete
    // raised a box.
    QCOMPARE(boxes.captions(), QStringList{"Error de Integridad Referencial (Borrado)"});
    t->Relate.USUSU->close();
    QCOMPARE(rawQuery(QStringLiteral("USUSU.db"), QStringLiteral("SELECT USUARIO FROM USUSU")), QStringList{"anabel"});
    QCOMPARE(rawQuery(QStringLiteral("USXMN.db"), QStringLiteral("SELECT USUARIO FROM USXMN")), QStringList{"anabel"});
}

// Renaming M1 to M9 would give ana two rows with the same key, since M9 and m9 are equal in the
// index. The failure in USXMN must also undo the change to MENUS, or the reference would point to
// an id that is gone.
void TestRelations::failingChildWriteRollsEverythingBack()
{
    addUser("ana");
    addMenu("M1");
    QCOMPARE(addAction("ana", "M1", "Habilitar"), fw::Benign);
    // A reference to an entry that no longer exists, left by another program.
    rawQuery(QStringLiteral("USXMN.db"), QStringLiteral("INSERT INTO USXMN VALUES('ana', 'm9', 'Mostrar')"));

    m_t->MENUS.IDMENU = "M1";
    QCOMPARE(m_t->Access.MENUS->Fetch(MENUS::KEYIDMENU), fw::Benign);
    m_t->MENUS.IDMENU = "M9"; // ana's M1 would become a duplicate of ana's m9
    BoxScript boxes;
    QCOMPARE(m_t->Relate.MENUS->update(), fw::Notify);
    QCOMPARE(boxes.captions(), QStringList{"Error Clave Duplicada"});
    // Both tables read as they did before the update.
    QCOMPARE(rawQuery(QStringLiteral("MENUS.db"), QStringLiteral("SELECT IDMENU FROM MENUS")), QStringList{"M1"});
    QCOMPARE(rawQuery(QStringLiteral("USXMN.db"), QStringLiteral("SELECT IDMENU FROM USXMN ORDER BY IDMENU")),
             (QStringList{"M1", "m9"}));
    // The edit stays in the buffer; the record can still be written once corrected.
    QCOMPARE(m_t->MENUS.IDMENU.bytes(), QByteArray("M9"));
    m_t->MENUS.IDMENU = "M5";
    // Works without another Fetch: after the rollback the thread still knows which record it is
    // changing. Only the reference to M1 moves to M5, and m9 is left alone.
    QCOMPARE(m_t->Relate.MENUS->update(), fw::Benign);
    QCOMPARE(rawQuery(QStringLiteral("USXMN.db"), QStringLiteral("SELECT IDMENU FROM USXMN ORDER BY IDMENU")),
             (QStringList{"M5", "m9"}));
}

// A fatal end while the transaction is open (thrown at its box, as the tests'
// halt throws) rolls it back on the way out: the tables are as they were, and
// the thread's next change starts a transaction of its own.
void TestRelations::fatalEndInsideTheTransactionRollsItBack()
{
    addUser("ana");
    addMenu("M1");
    QCOMPARE(addAction("ana", "M1", "Habilitar"), fw::Benign);
    rawQuery(QStringLiteral("USXMN.db"), QStringLiteral("INSERT INTO USXMN VALUES('ana', 'm9', 'Mostrar')"));
    m_t->MENUS.IDMENU = "M1";
    QCOMPARE(m_t->Access.MENUS->Fetch(MENUS::KEYIDMENU), fw::Benign);
    m_t->MENUS.IDMENU = "M9"; // the child's rewrite fails inside the transaction, and its box ends the program
    QStringList shown;
    // Takes the place of a BoxScript, because this box has to throw instead of answering. The
    // return type is written out since the body only throws, and it would otherwise be deduced as
    // void.
    rt::setMessageBoxHandler([&shown](const rt::MessageBoxRequest &r) -> int {
        shown << r.caption;
        throw Halted{1, r.caption};
    });
    // Remembers the exception so it can be checked after the handler has been removed.
    bool halted = false;
    try {
        m_t->Relate.MENUS->update();
    } catch (const Halted &) {
        halted = true;
    }
    // Removed before any check that could return early, because the handler refers to the local
    // list shown.
    rt::setMessageBoxHandler({});
    QVERIFY(halted);
    QCOMPARE(shown, QStringList{"Error Clave Duplicada"});
    QCOMPARE(rawQuery(QStringLiteral("MENUS.db"), QStringLiteral("SELECT IDMENU FROM MENUS")), QStringList{"M1"});
    QCOMPARE(rawQuery(QStringLiteral("USXMN.db"), QStringLiteral("SELECT IDMENU FROM USXMN ORDER BY IDMENU")),
             (QStringList{"M1", "m9"}));

    // Fetches the record again instead of relying on what the interrupted update left in the
    // buffer.
    m_t->MENUS.IDMENU = "M1";
    QCOMPARE(m_t->Access.MENUS->Fetch(MENUS::KEYIDMENU), fw::Benign);
    m_t->MENUS.IDMENU = "M5";
    BoxScript boxes;
    // Would fail if the transaction of the interrupted update were still open.
    QCOMPARE(m_t->Relate.MENUS->update(), fw::Benign);
    QVERIFY(boxes.shown().isEmpty());
    QCOMPARE(rawQuery(QStringLiteral("MENUS.db"), QStringLiteral("SELECT IDMENU FROM MENUS")), QStringList{"M5"});
    QCOMPARE(rawQuery(QStringLiteral("USXMN.db"), QStringLiteral("SELECT IDMENU FROM USXMN ORDER BY IDMENU")),
             (QStringList{"M5", "m9"}));
}

void TestRelations::duplicateInsideTheTransactionNamesTheKey_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<ManagersOn>("managers");
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("keyDescription");
    // Rows are built before init creates the thread, so a row can't hold the managers themselves.
    // It holds a function that picks them from the thread once that exists.
    const ManagersOn menus = [](Thread &t) { return Managers{*t.Access.MENUS, *t.Relate.MENUS}; };
    const ManagersOn users = [](Thread &t) { return Managers{*t.Access.USUSU, *t.Relate.USUSU}; };
    // M2 differs from the stored m2 only in letter case, which is enough for a duplicate.
    QTest::newRow("menu entry m1 renamed M2")
        << "MENUS" << menus << int(MENUS::KEYIDMENU) << QByteArray("m1") << QByteArray("M2") << "Por Id. Menu";
    QTest::newRow("user ana renamed EVA")
        << "USUSU" << users << int(USUSU::KEYUSUARIO) << QByteArray("ana") << QByteArray("EVA") << "Por Usuario";
}

// A rename that reaches USXMN runs in a transaction; the table handle that
// finds the refused key is opened inside it.
void TestRelations::duplicateInsideTheTransactionNamesTheKey()
{
    QFETCH(QString, table);
    QFETCH(ManagersOn, managers);
    QFETCH(int, key);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, keyDescription);
    addUser("ana");
    addUser("eva");
    addMenu("m1");
    addMenu("m2");
    // Gives the renamed record a reference, so the rename has to reach USXMN and therefore runs in
    // a transaction.
    QCOMPARE(addAction("ana", "m1", "Habilitar"), fw::Benign);

    const Managers renamed = managers(*m_t);
    // Field 1 is the key column in both tables, IDMENU or USUARIO, so one test body serves both
    // rows.
    renamed.file.Field(1).assign(from);
    QCOMPARE(renamed.file.Fetch(key), fw::Benign);
    renamed.file.Field(1).assign(to);
    BoxScript boxes;
    QCOMPARE(renamed.relate.update(), fw::Notify);
    QCOMPARE(boxes.captions(), QStringList{"Error Clave Duplicada"});
    // The box must name the refused key by its description, "Por Id. Menu" or "Por Usuario", even
    // though the failure happened inside the transaction.
    QCOMPARE(boxes.shown()[0].text,
             QStringLiteral("Agregar este registro crea una clave duplicada para la clave: ") + keyDescription);
    // Both parent records are still there, and below, the reference keeps its old id.
    QCOMPARE(rawQuery(table + QLatin1String(".db"), QStringLiteral("SELECT count(*) FROM %1").arg(table)),
             QStringList{"2"});
    QCOMPARE(rawQuery(QStringLiteral("USXMN.db"), QStringLiteral("SELECT USUARIO, IDMENU FROM USXMN")),
             QStringList{"ana|m1"});
}

// Another process holds USXMN.db, so the transaction for the rename can't begin. The update must
// report this and leave MENUS alone, instead of changing the parent without its references.
void TestRelations::transactionThatCannotStartWritesNothing()
{
    addUser("ana");
    addMenu("M1");
    QCOMPARE(addAction("ana", "M1", "Habilitar"), fw::Benign);
    m_t->MENUS.IDMENU = "M1";
    QCOMPARE(m_t->Access.MENUS->Fetch(MENUS::KEYIDMENU), fw::Benign);

    QProcess holder;
    // The helper is given a bare file name, which has to resolve inside the scratch directory.
    holder.setWorkingDirectory(m_dir->path());
    holder.start(QStringLiteral(HELPER_DIR "/helper_people_writer"),
                 {QStringLiteral("hold"), QStringLiteral("USXMN.db")});
    // Waits for the helper's first output, the sign that it has the file. Without this wait the
    // update could get there first and succeed.
    QVERIFY(holder.waitForReadyRead(10000));

    m_t->MENUS.IDMENU = "M2";
    BoxScript boxes;
    QCOMPARE(m_t->Relate.MENUS->update(), fw::Notify);
    QCOMPARE(boxes.captions(), QStringList{"Transacción Cancelada"});
    // Only the start and the end of the text are compared, so the wording of the error in between
    // may vary.
    QVERIFY2(boxes.shown()[0].text.startsWith(QStringLiteral("Error: (")), qPrintable(boxes.shown()[0].text));
    QVERIFY(
        boxes.shown()[0].text.endsWith(QStringLiteral(") al intentar enmarcar una transacción sobre tabla MENUS.")));
    // The helper holds the file until it is killed. If a check above fails and returns early, the
    // QProcess destructor ends it.
    holder.kill();
    holder.waitForFinished();
    QCOMPARE(rawQuery(QStringLiteral("MENUS.db"), QStringLiteral("SELECT IDMENU FROM MENUS")), QStringList{"M1"});
}

QTEST_GUILESS_MAIN(TestRelations)
#include "tst_relations.moc"
