/*
 * Checks the table files through the driver, mends what can be mended and tells the outcome in
 * Spanish, one line per file. checkTables hands each distinct file to checkFile, which asks the
 * driver for a report and settles missing, empty and foreign files at once. For the others it
 * words the findings, rebuilds or adopts the file, and checks it a second time before calling it
 * done.
 */
#include "core/TableCheck.h"

#include "core/Dictionary.h"
#include "platform/drivers/KeyedFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace traspaso {

namespace {

using drv::FileCheck;

// Each table file once: people and A_PEOPLE share theirs.
std::vector<const drv::TableDef *> tableFiles()
{
    std::vector<const drv::TableDef *> files;
    for (const drv::TableDef *def :
         {&Dct::people(), &Dct::A_PEOPLE(), &Dct::IDCAMPOS(), &Dct::MENUS(), &Dct::USUSU(), &Dct::USXMN()}) {
        bool seen = false;
        // Compared by disk name, so the first definition listed speaks for a shared file: people
        // stays and A_PEOPLE is passed over.
        for (const drv::TableDef *other : files)
            seen = seen || qstrcmp(other->diskName, def->diskName) == 0;
        if (!seen)
            files.push_back(def);
    }
    return files;
}

QString words(const std::string &text)
{
    return QString::fromStdString(text);
}

QString keyName(const drv::TableDef &def, int key)
{
    // A number outside the definition's keys, such as -1, gets a general wording instead of an
    // index past the list.
    if (key < 0 || key >= static_cast<int>(def.keys.size()))
        return QStringLiteral("una clave");
    return QStringLiteral("la clave %1").arg(QString::fromLatin1(def.keys[static_cast<std::size_t>(key)].label));
}

QString finding(const drv::TableDef &def, const FileCheck::Finding &f)
{
    const QString key = keyName(def, f.key);
    switch (f.fault) {
    case FileCheck::Fault::KeyMissing:
        return QStringLiteral("falta el índice de %1").arg(key);
    case FileCheck::Fault::KeyDiffers:
        return QStringLiteral("el índice de %1 no es el que define el programa (%2)").arg(key, words(f.detail));
    case FileCheck::Fault::KeyOutOfOrder:
        return QStringLiteral("el índice de %1 no sigue el orden de la clave, como lo deja otra colación (%2)")
            .arg(key, words(f.detail));
    case FileCheck::Fault::KeyEntries:
        return QStringLiteral("el índice de %1 no tiene una entrada por registro (%2)").arg(key, words(f.detail));
    case FileCheck::Fault::Damage:
        return QStringLiteral("el archivo está dañado (%1)").arg(words(f.detail).simplified());
    }
    return {};
}

// What makes a key wrong tells more the earlier it stands here: a missing
// or altered index explains its order, and its order the entries SQLite
// finds missing.
int weight(FileCheck::Fault fault)
{
    switch (fault) {
    case FileCheck::Fault::Damage:
        return 0;
    case FileCheck::Fault::KeyMissing:
        return 1;
    case FileCheck::Fault::KeyDiffers:
        return 2;
    case FileCheck::Fault::KeyOutOfOrder:
        return 3;
    case FileCheck::Fault::KeyEntries:
        return 4;
    }
    return 5;
}

// Each key told once, by what tells most of it, and the damage by its first
// finding with how many more there are.
QString findings(const drv::TableDef &def, const FileCheck &report)
{
    QStringList parts;
    // Starts at -1 to take in the findings that belong to no key, then follows the keys in the
    // order of the definition.
    for (int key = -1; key < static_cast<int>(def.keys.size()); ++key) {
        const FileCheck::Finding *first = nullptr;
        int more = 0;
        for (const FileCheck::Finding &f : report.findings) {
            if (f.key != key)
                continue;
            // The lower weight wins and a tie keeps the earlier finding: KeyEntries (4) followed
            // by KeyDiffers (2) on the same key leaves KeyDiffers to be told.
            if (!first || weight(f.fault) < weight(first->fault))
                first = &f;
            ++more;
        }
        if (!first)
            continue;
        QString part = finding(def, *first);
        // The count includes the finding already worded, so three damage findings give its text
        // and " y 2 avisos más".
        if (first->fault == FileCheck::Fault::Damage && more > 1)
            part += more == 2 ? QStringLiteral(" y 1 aviso más") : QStringLiteral(" y %1 avisos más").arg(more - 1);
        parts << part;
    }
    return parts.join(QStringLiteral("; "));
}

QString failure(const drv::Result &r)
{
    return r.driverText.isEmpty() ? r.text : QStringLiteral("%1: %2").arg(r.text, r.driverText);
}

QString records(std::int64_t count)
{
    return count == 1 ? QStringLiteral("1 registro") : QStringLiteral("%1 registros").arg(count);
}

// One line of the report, written in pieces: the constructor puts the file name, say adds to it
// and end closes it. Each return of checkFile comes after an end, so the next file starts on a
// fresh line.
class Line {
public:
    Line(std::FILE *out, const QString &file) : m_out(out) { say(file + QStringLiteral(": ")); }
    // Said at once, before what follows it is done.
    void say(const QString &text)
    {
        std::fputs(text.toLocal8Bit().constData(), m_out);
        std::fflush(m_out);
    }
    void end(const QString &text) { say(text + QLatin1Char('\n')); }

private:
    // Borrowed from the caller and not closed here.
    std::FILE *m_out;
};

// The file looked over again after a mend: what is still wrong, or nothing.
QString stillWrong(drv::KeyedFile &file, FileCheck &again)
{
    const drv::Result r = file.check(again);
    if (!r)
        return failure(r);
    // Adopting a file has to leave it marked, so Unmarked after a mend counts as a failure too.
    if (again.state != FileCheck::State::Ours)
        return QStringLiteral("no se ha podido tomar");
    return findings(file.def(), again);
}

// True when the file was sound.
bool checkFile(std::FILE *out, const drv::TableDef &def)
{
    drv::KeyedSession session;
    // One record long, as the definition gives it. The session and this buffer are declared before
    // the file that uses them, so they are destroyed after it.
    QByteArray record(def.recordSize, '\0');
    drv::KeyedFile file(session, def, record.data());
    Line line(out, file.fileName());

    FileCheck report;
    if (const drv::Result r = file.check(report); !r) {
        line.end(QStringLiteral("no se puede revisar: %1").arg(failure(r)));
        return false;
    }
    switch (report.state) {
    case FileCheck::State::Missing:
        line.end(QStringLiteral("no existe todavía (se crea al usarla)"));
        return true;
    case FileCheck::State::Empty:
        line.end(QStringLiteral("vacío, su creación no terminó (se completa al usarla)"));
        return true;
    case FileCheck::State::NotOurs:
        line.end(QStringLiteral("no es una tabla de este programa (%1); se deja como está").arg(words(report.why)));
        return false;
    case FileCheck::State::Unmarked:
    case FileCheck::State::Ours:
        break;
    }
    const bool unmarked = report.state == FileCheck::State::Unmarked;
    // Taken before any mend and returned at the end: a file whose keys had to be rebuilt still
    // makes the exit code 1, while an unmarked file with no findings counts as sound once adopted.
    const bool sound = report.findings.empty();
    if (unmarked)
        line.say(QStringLiteral("sin la marca del programa, como queda un volcado restaurado; "));
    if (!sound)
        line.say(findings(def, report) + QStringLiteral("; "));
    if (sound && !unmarked) {
        line.end(QStringLiteral("correcto, %1").arg(records(report.records)));
        return true;
    }
    // Decided before anything is written, so a file whose findings a key rebuild cannot cure is
    // neither opened for writing nor rebuilt.
    if (!sound && !report.keysMend()) {
        line.end(QStringLiteral("se deja como está"));
        return false;
    }

    // The open that takes a restored file rebuilds its keys when they are
    // wrong; in a file of ours they are rebuilt.
    line.say(unmarked ? QStringLiteral("se adopta... ") : QStringLiteral("se reconstruyen las claves... "));
    drv::Result mended;
    if (unmarked) {
        // The read-write open is itself the adoption; nothing is read or written through it, and
        // the file is closed before the second check.
        mended = file.open(drv::ReadWrite | drv::DenyNone);
        file.close();
    } else {
        mended = file.rebuildKeys();
    }
    if (!mended) {
        line.end(QStringLiteral("no se puede: %1").arg(failure(mended)));
        return false;
    }
    // A mend that reports success is not taken as proof. The file is checked again, and the number
    // of records told comes from this second report.
    FileCheck again;
    if (const QString wrong = stillWrong(file, again); !wrong.isEmpty()) {
        line.end(QStringLiteral("sigue mal: %1").arg(wrong));
        return false;
    }
    line.end(QStringLiteral("hecho, %1").arg(records(again.records)));
    return sound;
}

} // namespace

int checkTables(std::FILE *out)
{
    bool allSound = true;
    // checkFile stands to the left of &&, so one bad file does not keep the following ones from
    // being checked.
    for (const drv::TableDef *def : tableFiles())
        allSound = checkFile(out, *def) && allSound;
    return allSound ? 0 : 1;
}

} // namespace traspaso
