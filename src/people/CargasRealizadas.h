#pragma once

#include <QCoro/QCoroTask>

class Thread;

// The window of the loads done ("Cargas Realizadas"): the journal's rows,
// newest first, with their figures; a load's records in a people browse;
// "Deshacer Carga". An MDI child on a thread of its own.
QCoro::Task<> CargasRealizadas(Thread &t);
