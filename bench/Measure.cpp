/*
 * Boils repeated timings down to one figure and reads the process's memory from Linux.
 */
#include "Measure.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstring>

double median(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    // An even count takes the upper middle: 1, 2, 3, 4 gives 3.
    return figures.empty() ? 0 : figures[figures.size() / 2];
}

long statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').front().toLong();
    }
    return -1;
}
