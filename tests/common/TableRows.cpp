/*
 * Fills table files through the thread's record buffers. Each public function gives writeRows a
 * lambda that loads row i into its table's buffer; writeRows opens the file, adds the rows in one
 * transaction and closes it, and the caller then blanks the buffer. A file that cannot be opened
 * or a row that cannot be added throws std::runtime_error.
 */
#include "common/TableRows.h"

#include "core/Thread.h"

#include <QString>

#include <stdexcept>

namespace {

template <typename Fill>
void writeRows(Thread &t, drv::KeyedFile &file, int count, Fill fill)
{
    drv::Result r = file.open();
    // Only a missing file is created and tried again; another error, or a failed second open,
    // reaches the throw below.
    if (r.code == drv::FileNotFound) {
        file.create();
        r = file.open();
    }
    if (!r)
        throw std::runtime_error(("cannot open " + file.fileName()).toStdString());
    t.Session.begin({&file}, 5000);
    for (int i = 0; i < count; ++i) {
        fill(i);
        if (!file.add())
            throw std::runtime_error("cannot add a row");
    }
    t.Session.commit();
    file.close();
}

} // namespace

void addPeople(Thread &t, const std::vector<Person> &people)
{
    writeRows(t, t.Files.people, int(people.size()), [&](int i) {
        const Person &p = people[std::size_t(i)];
        t.PEO.ID = p.id;
        t.PEO.FIRSTNAME = p.first;
        t.PEO.LASTNAME = p.last;
        t.PEO.GENDER = p.gender;
    });
    t.PEO = PEO::RECORD();
}

void addNumberedPeople(Thread &t, int count)
{
    writeRows(t, t.Files.people, count, [&](int i) {
        t.PEO.ID = i + 1;
        t.PEO.FIRSTNAME = QStringLiteral("First %1").arg(i + 1);
        // Padded to four digits, so that names sort as their numbers do up to 9999: i = 0 gives
        // "Last 0001", i = 11 gives "Last 0012".
        t.PEO.LASTNAME = QStringLiteral("Last %1").arg(i + 1, 4, 10, QLatin1Char('0'));
        t.PEO.GENDER = (i % 2) ? "F" : "M";
    });
    t.PEO = PEO::RECORD();
}

void addPeopleWithIds(Thread &t, const std::vector<int> &ids)
{
    writeRows(t, t.Files.people, int(ids.size()), [&](int i) {
        t.PEO.ID = ids[std::size_t(i)];
        t.PEO.FIRSTNAME = QStringLiteral("Nombre %1").arg(ids[std::size_t(i)]);
        t.PEO.LASTNAME = "Apellido";
        t.PEO.GENDER = "F";
    });
    t.PEO = PEO::RECORD();
}

void addFieldMap(Thread &t, const std::vector<FieldMapRow> &rows)
{
    writeRows(t, t.Files.IDCAMPOS, int(rows.size()), [&](int i) {
        const FieldMapRow &r = rows[std::size_t(i)];
        t.IDCAMPOS.TABLA = r.tabla;
        t.IDCAMPOS.ORDEN = r.orden;
        t.IDCAMPOS.IDCAMPO = r.idcampo;
        t.IDCAMPOS.CAMPO = r.campo;
    });
    t.IDCAMPOS = IDCAMPOS::RECORD();
}
