#include "loader/support/LoaderFixture.h"

#include <QFile>

#include <stdexcept>

void AddNamesMap(Thread &t)
{
    AddFieldMap(t, {{"PEO", 1, 2, "PEO:FIRSTNAME"}, {"PEO", 2, 3, "PEO:LASTNAME"}, {"PEO", 3, 4, "PEO:GENDER"}});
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
