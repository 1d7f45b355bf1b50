#pragma once

#include <cstdint>
#include <vector>

class Thread;

// Rows a test writes into the table files before the user meets them, each
// call in one transaction through the thread's own handles. The thread's
// record buffer is blank again afterwards.

struct Person {
    std::int32_t id;
    const char *first;
    const char *last;
    const char *gender;
};
// Writes the people into PEO.db with the identifiers given.
void addPeople(Thread &t, const std::vector<Person> &people);
// People 1..count: "First n", "Last 000n", M and F by turns.
void addNumberedPeople(Thread &t, int count);
// People with these identifiers: "Nombre n", "Apellido", F.
void addPeopleWithIds(Thread &t, const std::vector<int> &ids);

struct FieldMapRow {
    const char *tabla;
    std::int16_t orden;
    std::int16_t idcampo;
    const char *campo;
};
// Writes field-map rows into IDCAMPOS.db.
void addFieldMap(Thread &t, const std::vector<FieldMapRow> &rows);
