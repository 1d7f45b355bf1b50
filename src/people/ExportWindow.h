#pragma once

#include "core/Records.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <vector>

class Thread;

// The people to export, in their order, and where they come from, in words
// ("de la lista, por apellido").
struct PeopleToExport {
    std::vector<PEO::RECORD> people;
    QString from;
};

// "Exportar a Archivo": the people written to a text file, one line per
// person along the field map of "PEO", as the loader reads them back.
// Called on the thread of the window whose people they are.
QCoro::Task<> exportPeople(Thread &t, PeopleToExport list);

// The same for every person of the table, in identifier order: a procedure
// the frame starts on a thread of its own.
QCoro::Task<> exportAllPeople(Thread &t);
