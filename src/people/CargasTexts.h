#pragma once

#include "core/Records.h"
#include "people/LoadUndo.h"

#include <QString>
#include <QStringList>

#include <vector>

// What the window of the loads says, in words: plain functions of a row of
// the journal and of what an undo found.
namespace people {

// A count as the user reads it: "1.000.000".
QString countText(long long n);

// The cells of a load's row in the list, in the list's column order.
enum LoadColumn { Number, Date, File, Mode, Separator, Records, Lines, Ended, Undone, LoadColumnCount };
QStringList loadHeadings();
QStringList loadCells(const CARGAS::RECORD &row);
// Everything the row holds, for the text under the list.
QString loadDetails(const CARGAS::RECORD &row);

// The refusals and questions of "Deshacer Carga" (a "|" starts a new line).
QString alreadyUndoneText(const CARGAS::RECORD &row);
QString stillRunningText(const CARGAS::RECORD &row);
QString nothingStoredText(const CARGAS::RECORD &row);
QString nothingLeftText(const CARGAS::RECORD &row, const LoadStanding &standing);
// The changed records, at most a few of them by name, and whether they go too.
QString changedQuestion(const CARGAS::RECORD &row, const std::vector<PEO::RECORD> &changed);
// How many records go, and what stays.
QString undoQuestion(const CARGAS::RECORD &row, long long removing, long long deleted, long long keeping);
QString undoneText(const CARGAS::RECORD &row, const UndoOutcome &outcome);

} // namespace people
