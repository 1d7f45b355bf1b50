// The rooms of src/ and their order, from the bottom: runtime, drivers, the
// framework's messages, files, windows, lists and reports, then core,
// people, loader and frame. A file includes from its own room and the rooms
// below it, never from one above; and a store of the drivers (drivers/sqlite/,
// one day drivers/postgres/) is included, with its library's headers, only
// from inside that store. The check reads the #include lines of every file
// under src/.

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <iterator>
#include <utility>

namespace {

// From the bottom up; a path under src/ is in the room whose folder holds it.
const char *const kRooms[] = {
    "platform/runtime/",
    "platform/drivers/",
    "platform/framework/messages/",
    "platform/framework/files/",
    "platform/framework/windows/",
    "platform/framework/lists/",
    "platform/framework/reports/",
    "core/",
    "people/",
    "loader/",
    "frame/",
};
constexpr int kRoomCount = int(std::size(kRooms));

const char kDrivers[] = "platform/drivers/";

// The headers of a store's own client library, and the store they belong to.
struct StoreLibrary {
    const char *header;
    const char *store;
};
const StoreLibrary kStoreLibraries[] = {
    {"sqlite3.h", "sqlite"},
    {"sqlite3ext.h", "sqlite"},
    {"libpq-fe.h", "postgres"},
    {"postgresql/libpq-fe.h", "postgres"},
};

// The place of a path's room in the order; -1 when it is in none.
int roomOf(const QString &path)
{
    for (int i = 0; i < kRoomCount; ++i) {
        if (path.startsWith(QLatin1String(kRooms[i])))
            return i;
    }
    return -1;
}

QString roomName(int room)
{
    const QString folder = QString::fromLatin1(kRooms[room]).chopped(1);
    return folder.section(QLatin1Char('/'), -1);
}

// The store a path lies in: "sqlite" for platform/drivers/sqlite/...; empty for none.
QString storeOf(const QString &path)
{
    if (!path.startsWith(QLatin1String(kDrivers)))
        return {};
    const QString rest = path.mid(int(qstrlen(kDrivers)));
    return rest.contains(QLatin1Char('/')) ? rest.section(QLatin1Char('/'), 0, 0) : QString();
}

// What is wrong with the file `from` (a path under src/) including
// `included`: a path under src/, or for a system include the header as
// written. Empty when nothing is.
QString fault(const QString &from, const QString &included, bool system)
{
    if (system) {
        for (const StoreLibrary &l : kStoreLibraries) {
            const QString store = QString::fromLatin1(l.store);
            if (included == QLatin1String(l.header) && storeOf(from) != store)
                return QStringLiteral("only the %1 store includes its library").arg(store);
        }
        return {};
    }
    const QString store = storeOf(included);
    if (!store.isEmpty() && storeOf(from) != store)
        return QStringLiteral("the %1 store's header outside drivers/%1/").arg(store);
    const int fromRoom = roomOf(from);
    const int includedRoom = roomOf(included);
    if (fromRoom >= 0 && includedRoom > fromRoom)
        return QStringLiteral("%1 includes from %2, above it").arg(roomName(fromRoom), roomName(includedRoom));
    return {};
}

QString sourceRoot()
{
    return QStringLiteral(TRASPASO_SOURCE_DIR "/src");
}

bool isSource(const QString &path)
{
    return path.endsWith(QLatin1String(".h")) || path.endsWith(QLatin1String(".cpp"));
}

} // namespace

class TestLayers : public QObject {
    Q_OBJECT

private slots:
    void ruleOfOneInclude_data();
    void ruleOfOneInclude();
    void everyIncludeStaysInItsRooms();
};

void TestLayers::ruleOfOneInclude_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("included");
    QTest::addColumn<bool>("system");
    QTest::addColumn<bool>("allowed");
    auto row = [](const char *name, const char *from, const char *included, bool allowed, bool system = false) {
        QTest::newRow(name) << QString::fromLatin1(from) << QString::fromLatin1(included) << system << allowed;
    };
    row("a room from itself", "platform/framework/lists/BrowseClass.cpp", "platform/framework/lists/BrowseModel.h",
        true);
    row("lists from windows", "platform/framework/lists/BrowseClass.h", "platform/framework/windows/ToolbarClass.h",
        true);
    row("windows from lists", "platform/framework/windows/WindowManager.cpp", "platform/framework/lists/BrowseClass.h",
        false);
    row("lists from reports", "platform/framework/lists/BrowseClass.cpp", "platform/framework/reports/ProcessClass.h",
        false);
    row("reports from lists", "platform/framework/reports/ProcessClass.h", "platform/framework/lists/BrowseClass.h",
        true);
    row("runtime from drivers", "platform/runtime/Halt.cpp", "platform/drivers/DriverTypes.h", false);
    row("drivers from messages", "platform/drivers/KeyedFile.cpp", "platform/framework/messages/Severity.h", false);
    row("files from core", "platform/framework/files/FileManager.cpp", "core/Thread.h", false);
    row("core from reports", "core/TableManagers.h", "platform/framework/reports/ReportManager.h", true);
    row("people from loader", "people/Browsepeople.cpp", "loader/LineSplit.h", false);
    row("loader from people", "loader/CatCargarDatos.cpp", "people/SeleccionarPeople.h", true);
    row("frame from loader", "frame/AppFrame.cpp", "loader/CatCargarDatos.h", true);
    row("core from frame", "core/ProgramBody.cpp", "frame/AppFrame.h", false);
    row("the store from the contract", "platform/drivers/sqlite/KeyedSql.cpp", "platform/drivers/DriverTypes.h", true);
    row("the store from itself", "platform/drivers/sqlite/KeyedSql.cpp", "platform/drivers/sqlite/Sqlite.h", true);
    row("the contract from the store", "platform/drivers/KeyedFile.cpp", "platform/drivers/sqlite/KeyedImpl.h", false);
    row("lists from the store", "platform/framework/lists/KeyOrder.cpp", "platform/drivers/sqlite/W1252Collation.h",
        false);
    row("loader from the store", "loader/LineCheck.cpp", "platform/drivers/sqlite/RecordCodec.h", false);
    row("one store from another", "platform/drivers/postgres/PgTable.cpp", "platform/drivers/sqlite/Sqlite.h", false);
    row("sqlite3.h in its store", "platform/drivers/sqlite/Sqlite.h", "sqlite3.h", true, true);
    row("sqlite3.h in the contract", "platform/drivers/TableChanges.cpp", "sqlite3.h", false, true);
    row("sqlite3.h in the loader", "loader/LineCheck.cpp", "sqlite3.h", false, true);
    row("libpq in its store", "platform/drivers/postgres/PgTable.cpp", "libpq-fe.h", true, true);
    row("libpq in the sqlite store", "platform/drivers/sqlite/Sqlite.cpp", "postgresql/libpq-fe.h", false, true);
    row("Qt anywhere", "platform/runtime/Halt.cpp", "QWidget", true, true);
}

void TestLayers::ruleOfOneInclude()
{
    QFETCH(QString, from);
    QFETCH(QString, included);
    QFETCH(bool, system);
    QFETCH(bool, allowed);
    QCOMPARE(fault(from, included, system).isEmpty(), allowed);
}

void TestLayers::everyIncludeStaysInItsRooms()
{
    const QDir root(sourceRoot());
    QVERIFY2(root.exists(), qPrintable(root.path()));
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^">]+)[">])"));
    QStringList offences;
    QList<int> filesPerRoom(kRoomCount, 0);
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = root.relativeFilePath(it.next());
        if (!isSource(path))
            continue;
        const int room = roomOf(path);
        if (room < 0) {
            offences << QStringLiteral("src/%1: in no room").arg(path);
            continue;
        }
        ++filesPerRoom[room];
        QFile file(it.filePath());
        QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(path));
        int lineNumber = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            ++lineNumber;
            const QRegularExpressionMatch m = include.match(line);
            if (!m.hasMatch())
                continue;
            const bool system = m.captured(1) == QLatin1String("<");
            QString included = m.captured(2);
            // Spelled from src/, or else from the including file's folder.
            if (!system && !root.exists(included)) {
                const QString beside = QFileInfo(path).path() + QLatin1Char('/') + included;
                if (root.exists(beside))
                    included = QDir::cleanPath(beside);
            }
            const QString why = fault(path, included, system);
            if (!why.isEmpty())
                offences << QStringLiteral("src/%1:%2: %3 (%4)").arg(path).arg(lineNumber).arg(line, why);
        }
    }
    // A check that found nothing to read would pass on anything.
    for (int i = 0; i < kRoomCount; ++i)
        QVERIFY2(filesPerRoom[i] > 0, kRooms[i]);
    offences.sort();
    for (const QString &offence : std::as_const(offences))
        qWarning().noquote() << offence;
    QVERIFY2(offences.isEmpty(), qPrintable(QStringLiteral("%1 offences against the rooms").arg(offences.size())));
}

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
