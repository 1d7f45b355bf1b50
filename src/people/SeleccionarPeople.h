#pragma once

#include <QCoro/QCoroTask>

class Thread;

namespace PeopleList {
// The columns of the picker's list, in the order its fields are bound.
enum Column { Id, FirstName, LastName, Gender, ColumnCount };
} // namespace PeopleList

// A read-only list of the people in identifier order, to pick one; runs on
// the caller's thread and returns when its window closes.
QCoro::Task<> SeleccionarPeople(Thread &t);
