#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class Thread;

// The field map of a table name as the loads and the export read it: the
// IDCAMPOS rows of that name in ascending order number. Here, below both the
// loader and the people windows, so that a file written by one is read back
// by the other along the same rows.
namespace traspaso {

// One row of the field map as a load uses it.
struct MapRow {
    std::int16_t orden = 0;
    std::int16_t idcampo = 0; // the people field that receives the row's piece
    QString campo;            // its name, for the user
};

// Walks the field-map rows of table name `table` in ascending order number
// through the thread's IDCAMPOS manager, each row in the thread's IDCAMPOS
// buffer while `visit` runs; `visit` returns false to stop. A read error
// (which the manager reports) ends the walk. The buffer is left as it was.
void walkFieldMap(Thread &t, std::string_view table, const std::function<bool()> &visit);

// The field-map rows of table name `tabla`, in ascending order number, read
// through the thread's IDCAMPOS manager exactly as the loader's split walks
// them: from the first row of that name to the last, a read error (which the
// manager reports) ending the walk. The IDCAMPOS buffer is left as it was.
std::vector<MapRow> readFieldMap(Thread &t, const QByteArray &tabla);

// The field numbers of the rows, in their order: what the split takes.
std::vector<std::int16_t> fieldNumbers(const std::vector<MapRow> &rows);

} // namespace traspaso
