#include "LoaderFixture.h"

#include "core/TableManagers.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#include <stdexcept>

namespace {

template <typename Fill>
void writeRows(Thread &t, drv::KeyedFile &file, int count, Fill fill)
{
    drv::Result r = file.open();
    if (r.code == drv::FileNotFound) {
        file.create();
        r = file.open();
    }
    if (!r)
        throw std::runtime_error(("cannot open " + file.fileName()).toStdString());
    t.Session.begin({&file}, 5000);
    for (int i = 0; i < count; ++i) {
        fill(i);
        if (!file.add())
            throw std::runtime_error("cannot add a row");
    }
    t.Session.commit();
    file.close();
}

} // namespace

void AddFieldMap(Thread &t, const std::vector<MapEntry> &rows)
{
    writeRows(t, t.Files.IDCAMPOS, int(rows.size()), [&](int i) {
        const MapEntry &m = rows[std::size_t(i)];
        t.IDCAMPOS.TABLA = m.tabla;
        t.IDCAMPOS.ORDEN = m.orden;
        t.IDCAMPOS.IDCAMPO = m.idcampo;
        t.IDCAMPOS.CAMPO = m.campo;
    });
    t.IDCAMPOS = IDCAMPOS::RECORD();
}

void AddNamesMap(Thread &t)
{
    AddFieldMap(t, {{"PEO", 1, 2, "PEO:FIRSTNAME"}, {"PEO", 2, 3, "PEO:LASTNAME"}, {"PEO", 3, 4, "PEO:GENDER"}});
}

void AddPeopleIds(Thread &t, const std::vector<int> &ids)
{
    writeRows(t, t.Files.people, int(ids.size()), [&](int i) {
        t.PEO.ID = ids[std::size_t(i)];
        t.PEO.FIRSTNAME = QStringLiteral("Nombre %1").arg(ids[std::size_t(i)]);
        t.PEO.LASTNAME = "Apellido";
        t.PEO.GENDER = "F";
    });
    t.PEO = PEO::RECORD();
}

QStringList StoredPeople()
{
    if (!QFile::exists(QStringLiteral("PEO.db")))
        return {};
    return RawQuery(QStringLiteral("PEO.db"),
                    QStringLiteral("SELECT ID, IFNULL(FIRSTNAME, ''), IFNULL(LASTNAME, ''), "
                                   "IFNULL(GENDER, '') FROM PEO ORDER BY ID"));
}

QString WriteFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the test file");
    return name;
}

fw::WindowManager *NewestWindow(const QString &name)
{
    const auto open = fw::WindowManager::OpenWindows();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if ((*it)->window() && (*it)->window()->objectName() == name)
            return *it;
    }
    return nullptr;
}

QString HelperPath()
{
    return QStringLiteral(HELPER_DIR "/helper_loader");
}

Helper::Helper(const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(HelperPath(), arguments);
}

Helper::~Helper()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

bool Helper::ready(const QByteArray &word)
{
    QDeadlineTimer deadline(15000);
    while (!m_output.contains(word)) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        m_process.waitForReadyRead(50);
        m_output += m_process.readAllStandardOutput();
    }
    return true;
}
