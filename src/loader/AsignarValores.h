#pragma once

#include <QByteArray>

#include <string_view>

class Thread;

// The loader's split of one line into the thread's people record (t.PEO),
// along the field map of table name `tabla`: the map rows of that name, in
// ascending order number, receive the line's pieces in turn, each written
// into the people field whose number the row names. Rows are read through the
// thread's IDCAMPOS table manager, which reports a read error itself; the
// walk stops at the end of the map, at a read error, or at the first row of
// another table name (trailing blanks ignored, letter case counts), and reads
// no row beyond the one that takes the last piece. Fields that no piece
// reaches keep their values; nothing is written to a table.
//
// `linea` is the text file's line with its trailing blanks removed, as the
// load run takes it (a line of blanks is empty and assigns nothing);
// `separador` the separator chosen in the loader window. The IDCAMPOS record
// buffer is left as it was, for the window's map list that shares it.
void ASIGNARVALORES(Thread &t, const QByteArray &linea, char separador, const QByteArray &tabla);

// Writes one piece into the people field named by the current map row
// (t.IDCAMPOS.IDCAMPO); a number that names no field drops the piece.
void ASIGNAR(Thread &t, std::string_view valor);
