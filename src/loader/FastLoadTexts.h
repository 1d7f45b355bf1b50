#pragma once

#include "loader/FastLoadCheck.h"
#include "loader/FastLoadRun.h"
#include "loader/FieldMapRows.h"

#include <QString>
#include <QStringList>

#include <vector>

// What the fast-load window says, in words: plain functions of the check's
// and the load's results.
namespace loader {

// A count as the user reads it: "1.000.000".
QString Count(long long n);
// A count with its noun, singular for one: "1 línea", "2 líneas".
QString counted(long long n, const QString &one, const QString &many);

// The line above the list of the check: lines, records, reading, and what
// the map itself means for every line.
QString checkSummary(const CheckReport &report, const std::vector<MapRow> &map);

// One row of the check's list: the kind, how many lines, the first of them.
struct KindRow {
    QString kind;
    QString lines;
    QString first; // "3, 5, 9, …"
};
std::vector<KindRow> kindRows(const KindTally &tally);

// The line under the bar while a load runs.
QString loadProgressText(LoadPhase phase, long long done, long long total, double seconds);

// What the window says once a load has ended, in whatever way.
QString loadResultText(const LoadOutcome &outcome, const QString &flaggedPath);

} // namespace loader
