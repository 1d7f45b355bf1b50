/*
 * Turns the figures of a check or a load into the Spanish sentences and table rows shown to the
 * user. The functions work only on the reports they are given and keep no state. Numbers pass
 * through Count, so they are grouped alike everywhere, and counted adds the noun in its singular
 * or plural. Sentences are put together piece by piece, so each piece relies on how the one before
 * it ends.
 */
#include "loader/FastLoadTexts.h"

#include "loader/DuplicateNames.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace loader {

namespace {

QLocale spanish()
{
    // A fixed locale, so that the decimal comma and the grouping do not change with the system's
    // settings.
    return QLocale(QLocale::Spanish, QLocale::Spain);
}

QString seconds(double s)
{
    // Two decimals below ten seconds, one from there on: 3.456 gives "3,46 s" and 12.34 gives
    // "12,3 s". The unrounded value decides, so 9.996 shows as "10,00 s".
    return spanish().toString(s, 'f', s < 10 ? 2 : 1) + QStringLiteral(" s");
}

// Why a read or a write failed: the store's own words where it gave them.
QString reason(const drv::Result &r)
{
    return r.driverText.isEmpty() ? r.text : r.driverText;
}

// What the check compared the lines' names with, or why it did not.
QString namesText(const CheckReport &report, const std::vector<MapRow> &map)
{
    if (!report.namesCompared) {
        // The map has both names but nothing was compared, as when the check was given no table
        // names: there is nothing to explain, and the caller leaves out an empty text.
        if (mapComparesNames(fieldNumbers(map)))
            return {};
        return QStringLiteral("El mapa no lleva el nombre y el apellido: las líneas no se comparan con las personas "
                              "de la tabla ni entre sí.");
    }
    // Tested before the number of people, since a failed read with a count of 0 would otherwise be
    // told as an empty table.
    if (!report.tableRead)
        return QStringLiteral("No se pudieron leer las personas de la tabla (%1): los nombres y apellidos se comparan "
                              "solo entre las líneas.")
            .arg(reason(report.tableRead));
    if (report.tablePeople == 0)
        return QStringLiteral("La tabla no tiene personas todavía: los nombres y apellidos se comparan solo entre las "
                              "líneas.");
    if (report.tablePeople == 1)
        return QStringLiteral("Nombre y apellido comparados con los de la persona de la tabla y con los de las líneas "
                              "anteriores.");
    return QStringLiteral("Nombre y apellido comparados con los de las %1 personas de la tabla y con los de las "
                          "líneas anteriores.")
        .arg(Count(report.tablePeople));
}

// Finds the counter of one kind: the tally is indexed by bit position, so a kind of value 4 is
// found at index 2. The kind must be exactly one bit, or the search has nothing to stop at.
long long linesOf(const KindTally &tally, LineKind kind)
{
    int index = 0;
    while ((1u << index) != kind)
        ++index;
    return tally.count[std::size_t(index)];
}

// Why lines were left out of a load: how many of them, and of each kind.
QString skippedText(const KindTally &tally)
{
    const long long inTable = linesOf(tally, InTable);
    const long long repeated = linesOf(tally, RepeatedInFile);
    const QString inTableWords =
        inTable == 1 ? QStringLiteral("ya está en la tabla") : QStringLiteral("ya están en la tabla");
    const QString repeatedWords =
        repeated == 1 ? QStringLiteral("repetida en el archivo") : QStringLiteral("repetidas en el archivo");
    QString why;
    // With both kinds present each gets its own count, as in "3 ya están en la tabla, 2 repetidas
    // en el archivo". With one kind alone the count is left out, because the total in front
    // already gives it.
    if (inTable > 0 && repeated > 0)
        why = QStringLiteral("%1 %2, %3 %4").arg(Count(inTable), inTableWords, Count(repeated), repeatedWords);
    else if (inTable > 0)
        why = inTableWords;
    else
        why = repeatedWords;
    const QString lines = inTable + repeated == 1 ? QStringLiteral("Línea sin guardar por duplicada: %1 (%2)")
                                                  : QStringLiteral("Líneas sin guardar por duplicadas: %1 (%2)");
    return lines.arg(Count(inTable + repeated), why);
}

// Ends the text of every load that did not finish as Done; runFastLoad rolls back whatever it had
// added in those cases.
const QString kNothingStored = QStringLiteral("No se guardó ningún registro: la tabla quedó como estaba.");

} // namespace

QString Count(long long n)
{
    // Grouped from the thousands on, "1.000" as "1.000.000".
    QLocale l = spanish();
    l.setNumberOptions(QLocale::DefaultNumberOptions);
    // The sign is taken off first and put back at the end, otherwise -123456 would get a separator
    // right after its minus.
    QString digits = QString::number(n < 0 ? -n : n);
    // Works from the right, so the positions still to come are not shifted by an insertion:
    // 1234567 becomes "1234.567" at 4, then "1.234.567" at 1. Three digits or fewer never enter
    // the loop.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, l.groupSeparator());
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

// Only 1 and -1 take the singular; 0 takes the plural, "0 líneas".
QString counted(long long n, const QString &one, const QString &many)
{
    return Count(n) + QLatin1Char(' ') + (n == 1 || n == -1 ? one : many);
}

// Builds the summary as a list of sentences joined by blanks. The map should be the one the check
// ran with, since the notes on its rows explain what happened to the file's values.
QString checkSummary(const CheckReport &report, const std::vector<MapRow> &map)
{
    QStringList parts;
    QString lines = counted(report.lines, QStringLiteral("línea"), QStringLiteral("líneas"));
    if (report.records != report.lines)
        lines += QStringLiteral(" (%1)").arg(
            counted(report.records, QStringLiteral("registro"), QStringLiteral("registros")));
    lines += report.lines == 1 ? QStringLiteral(", leída") : QStringLiteral(", leídas");
    lines += report.utf8 ? QStringLiteral(" como UTF-8.") : QStringLiteral(" como Windows-1252.");
    parts << lines;
    if (map.empty()) {
        parts << QStringLiteral("El mapa de PEO no tiene filas: cada línea guarda el registro anterior sin cambios.");
    } else {
        for (const MapRow &row : map) {
            // Only rows with something to tell add a sentence: field 1 is read but not stored,
            // fields 2 to 4 are silent, and a number such as 0 or 7 names no field, so the row is
            // told by its order.
            if (row.idcampo == 1)
                parts << QStringLiteral("El Id. del archivo no se guarda: los registros se numeran a continuación "
                                        "del Id. más alto de la tabla.");
            else if (row.idcampo < 1 || row.idcampo > 4)
                parts << QStringLiteral("La fila de orden %1 del mapa no nombra ningún campo: su valor se descarta.")
                             .arg(row.orden);
        }
    }
    if (const QString names = namesText(report, map); !names.isEmpty())
        parts << names;
    if (!report.read)
        parts << QStringLiteral("La lectura se detuvo en la línea %1: %2.")
                     .arg(Count(report.lines + 1), reason(report.read));
    // Stays last: its colon leads into the rows that kindRows makes from the same tally.
    parts << (report.tally.flaggedLines == 0
                  ? QStringLiteral("Ninguna línea con observaciones.")
                  : counted(report.tally.flaggedLines, QStringLiteral("línea"), QStringLiteral("líneas"))
                      + QStringLiteral(" con observaciones:"));
    return parts.join(QLatin1Char(' '));
}

// Gives one row for each kind that occurred, in bit order; kindText, the counts and the first
// lines all share the index.
std::vector<KindRow> kindRows(const KindTally &tally)
{
    std::vector<KindRow> rows;
    for (int i = 0; i < kLineKindCount; ++i) {
        const long long n = tally.count[std::size_t(i)];
        if (n == 0)
            continue;
        QStringList first;
        for (long long line : tally.first[std::size_t(i)])
            first << Count(line);
        QString listed = first.join(QStringLiteral(", "));
        // The tally may keep fewer line numbers than it counted; the ellipsis tells that the list
        // is not complete.
        if (n > static_cast<long long>(tally.first[std::size_t(i)].size()))
            listed += QStringLiteral(", …");
        rows.push_back({kindText(i), Count(n), listed});
    }
    return rows;
}

// Outside the loading phase only the phase, and at most the lines done, is told, because the rate
// of reading says nothing about the time left there.
QString loadProgressText(LoadPhase phase, long long done, long long total, double seconds)
{
    switch (phase) {
    case LoadPhase::Opening:
        return QStringLiteral("Abriendo la tabla…");
    case LoadPhase::BuildingKeys:
        return QStringLiteral("Líneas: %1. Construyendo las claves de la tabla…").arg(Count(done));
    case LoadPhase::Committing:
        return QStringLiteral("Líneas: %1. Guardando…").arg(Count(done));
    case LoadPhase::Loading:
        break;
    }
    QString text = total > 0 ? QStringLiteral("Líneas: %1 de %2").arg(Count(done), Count(total))
                             : QStringLiteral("Líneas: %1").arg(Count(done));
    // Waits for a short while and at least one line: the first instants give a meaningless rate,
    // and a rate of zero would be divided by below.
    if (seconds > 0.2 && done > 0) {
        const double rate = double(done) / seconds;
        text += QStringLiteral(" · %1 por segundo")
                    .arg(counted(std::llround(rate), QStringLiteral("línea"), QStringLiteral("líneas")));
        // With 5000 of 20000 lines after 2 seconds the rate is 2500 and 6 seconds are left.
        // Rounded up, so unfinished work never shows 0. The total is an earlier count, and no time
        // is given once it is reached.
        if (total > done)
            text += QStringLiteral(" · faltan %1 s").arg(Count(std::llround(std::ceil(double(total - done) / rate))));
    }
    return text;
}

QString loadResultText(const LoadOutcome &o, const QString &flaggedPath)
{
    // The path may be a bare file name, so it is made absolute against the current directory to
    // tell the user where to look.
    const QString where = QDir::toNativeSeparators(QFileInfo(flaggedPath).absoluteFilePath());
    switch (o.end) {
    case LoadEnd::Done: {
        QString text = QStringLiteral("Carga terminada. Líneas leídas: %1. Registros guardados: %2")
                           .arg(Count(o.lines), Count(o.records));
        // Without stored records there are no identifiers to show, as when every line was a
        // duplicate.
        if (o.records > 0)
            text += QStringLiteral(" (Id. %1 a %2)").arg(Count(o.firstId), Count(o.lastId));
        if (o.skipped > 0)
            text += QStringLiteral(". ") + skippedText(o.tally);
        text += QStringLiteral(". Tiempo: %1.").arg(seconds(o.seconds));
        // The list is written after the records are committed, so failing here is told as an
        // addition to a load that did finish.
        if (!o.flaggedWritten)
            text += QStringLiteral(" No se pudo escribir la lista de líneas observadas en %1: %2.")
                        .arg(where, o.flaggedError);
        else if (o.tally.flaggedLines == 0)
            text += QStringLiteral(" Ninguna línea observada (lista en %1).").arg(where);
        else
            text += QStringLiteral(" Líneas observadas: %1, con su número y motivo en %2.")
                        .arg(Count(o.tally.flaggedLines), where);
        return text;
    }
    case LoadEnd::Stopped:
        return QStringLiteral("Carga detenida. ") + kNothingStored;
    case LoadEnd::FileNotOpened:
        return QStringLiteral("archivo NO abierto. ") + kNothingStored;
    case LoadEnd::FileFailed:
        return QStringLiteral("La lectura del archivo falló en la línea %1 (%2). ")
                   .arg(Count(o.failedLine), reason(o.failure))
            + kNothingStored;
    case LoadEnd::FileChanged:
        return QStringLiteral("El archivo cambió mientras se cargaba. ") + kNothingStored;
    case LoadEnd::NumbersExhausted:
        return QStringLiteral("No quedan identificadores para la línea %1. ").arg(Count(o.failedLine)) + kNothingStored;
    case LoadEnd::TableFailed: {
        QString text = QStringLiteral("No se pudo escribir en la tabla");
        // The line is 0 when the failure belongs to none, such as a table that could not be
        // opened.
        if (o.failedLine > 0)
            text += QStringLiteral(" en la línea %1").arg(Count(o.failedLine));
        return text + QStringLiteral(" (%1). ").arg(reason(o.failure)) + kNothingStored;
    }
    }
    return {};
}

} // namespace loader
