// The split of one line along the field map, and its assignment into the
// people record. Input: the separator, the map's field numbers (one byte
// each, '1' being field 1, '0' field 0, '/' field -1 ...), a line break, then
// the line: ";234\nAna;Pérez;F".
//
// Holds: splitAndAssign writes what a plain split and the field rules give
// (pieces to the map rows in turn, text cut or padded, the identifier's
// numeric value, other numbers dropped, fields no piece reaches kept); the
// kinds the check gives the line are those the pieces show; and the
// loader's own walk over the same map stored in IDCAMPOS, ASIGNARVALORES,
// writes the same record for the line without its trailing blanks.

#include "FuzzSupport.h"
#include "ReferencePeople.h"

#include "common/Db.h"
#include "common/Fixture.h"
#include "core/Thread.h"
#include "loader/AsignarValores.h"
#include "loader/FieldMapRows.h"
#include "loader/LineCheck.h"
#include "loader/LineSplit.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The loader's thread, and the map it last stored under the table name "FUZZ".
struct Loader {
    std::unique_ptr<Thread> thread;
    std::vector<std::int16_t> stored{-1000};
};
Loader *loaderThread;

void storeMap(const std::vector<std::int16_t> &fields)
{
    if (loaderThread->stored == fields)
        return;
    Db db(QStringLiteral("IDCAMPOS.db"));
    fuzz::require(db.isOpen() && db.exec("BEGIN; DELETE FROM IDCAMPOS WHERE TABLA = 'FUZZ'"), "the map is cleared");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Order numbers with gaps: the walk goes by their order, not their values.
        const QByteArray row = "INSERT INTO IDCAMPOS(TABLA, IDCAMPO, CAMPO, ORDEN) VALUES('FUZZ', "
            + QByteArray::number(fields[i]) + ", 'campo', " + QByteArray::number(3 * i + 1) + ")";
        fuzz::require(db.exec(row), "a map row is stored");
    }
    fuzz::require(db.exec("COMMIT"), "the map is stored");
    loaderThread->stored = fields;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    fuzz::enterScratchDirectory("linesplit");
    fuzz::refuseMessageBoxes();
    initServices();
    loaderThread = new Loader{newThread()};
    // The first walk makes IDCAMPOS.db.
    loader::readFieldMap(*loaderThread->thread, "FUZZ");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<fuzz::MappedInput> mapped =
        fuzz::mappedInput(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!mapped)
        return 0;
    const char separator = mapped->separator;
    const std::vector<std::int16_t> &fields = mapped->fields;
    const std::string_view line = mapped->text;

    PEO::RECORD record = ref::before();
    loader::splitAndAssign(record, line, separator, fields);
    ref::requireRecord(record, ref::referenceRecord(ref::before(), line, separator, fields),
                       "splitAndAssign gives the reference's record");

    // What each map row is handed, by the split the others are built on.
    const std::vector<std::string_view> pieces = ref::split(line, separator);
    std::size_t row = 0;
    loader::splitLine(line, separator, fields, [&](int field, std::string_view piece) {
        fuzz::require(row < pieces.size() && row < fields.size(), "no more pieces than the line and the map have");
        fuzz::require(field == fields[row] && piece == pieces[row], "row i gets piece i",
                      [&] { return "row " + std::to_string(row) + ": " + fuzz::shown(piece); });
        ++row;
    });
    fuzz::require(row == std::min(pieces.size(), fields.size()), "every row that has a piece gets it");

    const std::string_view clipped = loader::clipLine(line);
    const loader::LineClassifier classifier(separator, fields);
    const unsigned kinds = classifier.classify(clipped);
    fuzz::require(kinds == ref::referenceKinds(clipped, separator, fields), "the check's kinds are those of the pieces",
                  [&] {
                      return std::to_string(kinds) + " expected "
                          + std::to_string(ref::referenceKinds(clipped, separator, fields));
                  });

    // A map can hold a field once; the walk reads at most 16 rows here.
    if (std::set<std::int16_t>(fields.begin(), fields.end()).size() == fields.size()) {
        storeMap(fields);
        Thread &t = *loaderThread->thread;
        t.PEO = ref::before();
        ASIGNARVALORES(t, QByteArray(line.data(), qsizetype(line.size())), separator, "FUZZ   ");
        ref::requireRecord(t.PEO, ref::referenceRecord(ref::before(), clipped, separator, fields),
                           "ASIGNARVALORES gives the reference's record of the clipped line");
    }
    return 0;
}
