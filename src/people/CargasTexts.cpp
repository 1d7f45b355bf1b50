/*
 * Puts a journal row and the findings of an undo into Spanish: list headings and cells, the
 * details text, and the refusals and questions of the undo. The functions keep no state and read
 * no table; what they say comes from their arguments. Small helpers make the recurring fragments,
 * such as a load's name or a number of records, and the public texts join them. Lines about a
 * count of zero are mostly left out, so a message names just what applies.
 */
#include "people/CargasTexts.h"

#include "core/LoadEntries.h"

#include <QDir>
#include <QFileInfo>

namespace people {

namespace {

// Changed records a question names one by one; the rest are counted.
constexpr int kNamedChanged = 10;

// The whole path, for the details text; the list and the questions use the short form below.
QString fileOf(const CARGAS::RECORD &row)
{
    const QString path = row.ARCHIVO.text();
    return path.isEmpty() ? QStringLiteral("(ningún archivo)") : QDir::toNativeSeparators(path);
}

QString shortFileOf(const CARGAS::RECORD &row)
{
    const QString path = row.ARCHIVO.text();
    return path.isEmpty() ? QStringLiteral("(ningún archivo)") : QFileInfo(path).fileName();
}

// "la carga 7 (gente.txt, 2024-05-01 10:00:00)"
QString loadName(const CARGAS::RECORD &row)
{
    // The last two values go in by a single arg() call, so a file name that contains "%3" is not
    // taken for a place to fill.
    return QStringLiteral("la carga %1 (%2, %3)").arg(row.ID).arg(shortFileOf(row), row.FECHA.text());
}

QString records(long long n)
{
    // One is the sole singular: zero gives "0 registros".
    return n == 1 ? QStringLiteral("1 registro") : QStringLiteral("%1 registros").arg(countText(n));
}

QString person(const PEO::RECORD &r)
{
    QStringList parts{r.FIRSTNAME.text(), r.LASTNAME.text(), r.GENDER.text()};
    // Drops the empty parts, so a person without a last name shows no double space between the
    // first name and the gender.
    parts.removeAll(QString());
    return QStringLiteral("Id %1: %2").arg(r.ID).arg(parts.join(QLatin1Char(' ')));
}

} // namespace

// Works from the right: 1234567 gets its points at positions 4 and 1 and becomes "1.234.567". For
// a negative number the loop stops one place earlier, so -123 does not turn into "-.123".
QString countText(long long n)
{
    QString s = QString::number(n);
    // Thousands in groups of three, as a Spanish reader writes them, with a point.
    for (qsizetype i = s.size() - 3; i > (n < 0 ? 1 : 0); i -= 3)
        s.insert(i, QLatin1Char('.'));
    return s;
}

// The order must match LoadColumn and loadCells(), because the window picks columns by that
// enumeration.
QStringList loadHeadings()
{
    return {QStringLiteral("Nº"),        QStringLiteral("Fecha"),  QStringLiteral("Archivo"),
            QStringLiteral("Modo"),      QStringLiteral("Sep."),   QStringLiteral("Registros"),
            QStringLiteral("Líneas"),    QStringLiteral("Terminó"), QStringLiteral("Deshecha")};
}

QStringList loadCells(const CARGAS::RECORD &row)
{
    // A blank mode is passed on as a space, since front() must not be called on an empty array.
    const QByteArray mode = row.MODO.trimmed();
    return {QString::number(row.ID),
            row.FECHA.text(),
            shortFileOf(row),
            core::loadModeText(mode.isEmpty() ? ' ' : mode.front()),
            row.SEPARADOR.text(),
            countText(row.REGISTROS),
            countText(row.LINEAS),
            core::loadEndText(core::LoadEnd(row.FIN)),
            row.DESHECHA.text()};
}

// Three lines stand for each load (file, map, identifiers) and a fourth is added once it has been
// undone.
QString loadDetails(const CARGAS::RECORD &row)
{
    QStringList lines;
    QString file = QStringLiteral("Archivo: %1").arg(fileOf(row));
    // The size and the modified date appear together or not at all, depending on the size. The
    // size goes through text to a number so that countText() can group its digits.
    if (!row.TAMANO.isBlank())
        file += QStringLiteral(" (%1 bytes, modificado el %2)")
                    .arg(countText(row.TAMANO.text().toLongLong()), row.MODIFICADO.text());
    lines << file;
    lines << QStringLiteral("Mapa: %1").arg(row.MAPA.isBlank() ? QStringLiteral("(ninguno)") : row.MAPA.text());
    lines << (row.REGISTROS == 0 ? QStringLiteral("Identificadores: ninguno")
                                 : QStringLiteral("Identificadores: %1").arg(row.RANGOS.text()));
    if (!row.DESHECHA.isBlank())
        lines << QStringLiteral("Deshecha el %1: se borraron %2.").arg(row.DESHECHA.text(), records(row.DESHECHOS));
    return lines.join(QLatin1Char('\n'));
}

QString alreadyUndoneText(const CARGAS::RECORD &row)
{
    return QStringLiteral("La carga %1 ya se deshizo el %2 (se borraron %3).|No se puede deshacer otra vez.")
        .arg(row.ID)
        .arg(row.DESHECHA.text(), records(row.DESHECHOS));
}

QString stillRunningText(const CARGAS::RECORD &row)
{
    return QStringLiteral("La carga %1 sigue en curso.|Se podrá deshacer cuando haya terminado.").arg(row.ID);
}

QString nothingStoredText(const CARGAS::RECORD &row)
{
    return QStringLiteral("La carga %1 no guardó ningún registro: no hay nada que deshacer.").arg(row.ID);
}

// The window shows this when there is nothing to remove, so the changed records counted here are
// those the user has just chosen to keep.
QString nothingLeftText(const CARGAS::RECORD &row, const LoadStanding &standing)
{
    QString text = QStringLiteral("No queda en la tabla ningún registro de %1 tal como la carga lo guardó: no hay "
                                  "nada que deshacer.")
                       .arg(loadName(row));
    if (standing.deleted > 0)
        text += QStringLiteral("|Ya no están en la tabla: %1.").arg(records(standing.deleted));
    if (!standing.changed.empty())
        text += QStringLiteral("|Cambiados desde la carga, que se conservan: %1.")
                    .arg(records(static_cast<long long>(standing.changed.size())));
    return text;
}

// Expects at least one changed record. The three answers are spelled out at the end because No
// still goes on with the undo, and just Cancel stops it.
QString changedQuestion(const CARGAS::RECORD &row, const std::vector<PEO::RECORD> &changed)
{
    const auto n = static_cast<long long>(changed.size());
    QString text = n == 1 ? QStringLiteral("Un registro de %1 se cambió después de la carga:|").arg(loadName(row))
                          : QStringLiteral("%1 registros de %2 se cambiaron después de la carga:|")
                                .arg(countText(n), loadName(row));
    for (int i = 0; i < int(changed.size()) && i < kNamedChanged; ++i)
        text += QStringLiteral("|    %1").arg(person(changed[std::size_t(i)]));
    // Twelve changed records give ten lines with names and then "… y 2 más".
    if (n > kNamedChanged)
        text += QStringLiteral("|    … y %1 más").arg(countText(n - kNamedChanged));
    text += QStringLiteral("||¿Borrarlos también?|Sí: se borran con los demás. No: se conservan y se borran solo los "
                           "demás. Cancelar: no se borra nada.");
    return text;
}

// Takes the figures after the user's answer on changed records, so the numbers confirmed here are
// those handed to the deletion.
QString undoQuestion(const CARGAS::RECORD &row, long long removing, long long deleted, long long keeping)
{
    QString text = QStringLiteral("¿Deshacer %1?||Se borrarán de la tabla PEO %2 que guardó esta carga, todos en una "
                                  "sola operación.")
                       .arg(loadName(row), records(removing));
    if (deleted > 0)
        text += QStringLiteral("|Ya no están en la tabla: %1.").arg(records(deleted));
    if (keeping > 0)
        text += QStringLiteral("|Se conservan, cambiados desde la carga: %1.").arg(records(keeping));
    return text;
}

// Reports the counts of the finished undo, not the ones estimated before the question.
QString undoneText(const CARGAS::RECORD &row, const UndoOutcome &outcome)
{
    QString text = QStringLiteral("Carga %1 deshecha: se borraron %2.").arg(row.ID).arg(records(outcome.removed));
    if (outcome.kept > 0)
        text += QStringLiteral("|Se conservan, cambiados: %1.").arg(records(outcome.kept));
    return text;
}

} // namespace people
