/*
 * Turns the command line into either an exit code or permission to go on, before any application
 * object exists. takeCommandLine parses the arguments, lets fault word what is wrong with them,
 * and answers help and version before it touches the disk. Only then is the data directory proved
 * by unusable and made the process's current directory, which the copy, the choice of store and
 * the table check that follow depend on. The helpers hand back text, and an empty text means
 * nothing is wrong.
 */
#include "core/CommandLine.h"

#include "core/ServerChoice.h"
#include "core/TableCheck.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace traspaso {

namespace {

// Worded here, not by Qt: before the application object Qt's translations
// cannot be loaded, and the help follows the interface's language.
QString usage(const QList<QCommandLineOption> &options)
{
    QString out = QStringLiteral("Uso: traspaso [opciones]\n"
                                 "Carga archivos de texto delimitado en la tabla de personas y lleva las "
                                 "personas en una lista.\n\nOpciones:\n");
    for (const QCommandLineOption &o : options) {
        QStringList names;
        // One-letter names get one dash and longer ones two, so the help option shows as "-h,
        // --help".
        for (const QString &n : o.names())
            names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        QString left = names.join(QStringLiteral(", "));
        if (!o.valueName().isEmpty())
            left += QStringLiteral(" <%1>").arg(o.valueName());
        // A negative width pads on the right: "--data-dir <dir>" has 16 characters and gets 2
        // spaces to reach 18. A longer left side is not cut, it just pushes its description to the
        // right.
        out += QStringLiteral("  %1  %2\n").arg(left, -18).arg(o.description());
    }
    return out;
}

// An unknown option as the user spelled it: "-platform", not "platform".
QString asTyped(const QString &name, const QStringList &arguments)
{
    // Qt reports the bare name, so the arguments are searched for it with either dash, alone or
    // followed by "=". For "platform", the argument "-platform=xcb" gives back "-platform",
    // without the value.
    for (const QString &a : arguments) {
        for (const QString &dashes : {QStringLiteral("--"), QStringLiteral("-")}) {
            const QString spelled = dashes + name;
            if (a == spelled || a.startsWith(spelled + QLatin1Char('=')))
                return spelled;
        }
    }
    // No argument matched the name in either spelling, so the long form is shown.
    return QStringLiteral("--") + name;
}

// What is wrong with the command line, in the interface's language; empty when nothing is.
QString fault(const QCommandLineParser &parser, bool parsed, const QStringList &arguments,
              const QList<QCommandLineOption> &options)
{
    // Asked before the parsed flag, because an unknown option also makes the parse fail and would
    // otherwise be taken for a missing value.
    if (!parser.unknownOptionNames().isEmpty())
        return QStringLiteral("opción desconocida %1.").arg(asTyped(parser.unknownOptionNames().constFirst(), arguments));
    if (!parsed) {
        // The only other fault Qt finds: an option that takes a value, given none.
        for (const QCommandLineOption &o : options) {
            // Options with no value name cannot lack a value and are passed over. The match is on
            // the whole argument, so "--data-dir=x" does not count as one left without its value.
            if (!o.valueName().isEmpty() && arguments.contains(QStringLiteral("--") + o.names().constFirst()))
                return QStringLiteral("a --%1 le falta su valor <%2>.").arg(o.names().constFirst(), o.valueName());
        }
        return parser.errorText();
    }
    // The parser leaves the program's name out of the positional arguments, so whatever is here
    // was typed by the user. Only the first is named.
    if (!parser.positionalArguments().isEmpty())
        return QStringLiteral("argumento que no se espera: %1.").arg(parser.positionalArguments().constFirst());
    return {};
}

// Writes in the locale's encoding and flushes at once, so the text is out before the caller
// returns its exit code.
void say(std::FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

// Makes the directory if it is missing and proves it can be written by
// writing in it: permission bits alone do not say so (root, read-only mounts).
QString unusable(const QString &dir)
{
    // Each reason returned below is the end of a sentence that the caller begins with the
    // directory's name, so it starts in lower case and has no full stop.
    const std::filesystem::path path(QFile::encodeName(dir).toStdString());
    // With an error code passed in, these filesystem calls report failure through it instead of
    // throwing.
    std::error_code ec;
    // symlink_status looks at the link itself while exists follows it, so both together pick out a
    // link whose target is gone. This goes before the creation below, which would fail on such a
    // link with a less telling system message.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)) &&
        !std::filesystem::exists(path, ec)) {
        return QStringLiteral("es un enlace simbólico a %1, que no existe")
            .arg(QFile::decodeName(std::filesystem::read_symlink(path, ec).c_str()));
    }
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec))
        return QStringLiteral("no es un directorio");
    // Makes the missing parents too. A directory that is already there is not an error and leaves
    // the code clear.
    std::filesystem::create_directories(path, ec);
    if (ec)
        return QStringLiteral("no se puede crear (%1)").arg(QString::fromLocal8Bit(ec.message().c_str()));
    // The XXXXXX becomes a unique ending, so no existing file is overwritten, and the probe is
    // deleted when it goes out of scope.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".traspaso-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("no admite escritura");
    return {};
}

} // namespace

// The order of the steps is the rule to keep: faults first, then help and version, then the
// directory, and only then what works on the tables. A returned number ends the program, and an
// empty optional lets it start.
std::optional<int> takeCommandLine(int argc, char **argv)
{
    // These setters are static and work without an application object. The version is read back
    // for --version below.
    QCoreApplication::setApplicationName(QStringLiteral("traspaso"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TRASPASO_VERSION));

    QCommandLineParser parser;
    // "-platform" is one option it does not take, not the letters p, l, a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Not addHelpOption(): it offers Qt's own options, which this program does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Muestra esta ayuda y termina."));
    parser.addOption(help);
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Muestra la versión y termina."));
    parser.addOption(version);
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Guarda las tablas y traspaso.INI en <dir>, que crea si falta "
                                                    "(si no, en el directorio actual)."),
                                     QStringLiteral("dir"));
    parser.addOption(dataDir);
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("Guarda las tablas en el servidor PostgreSQL de la cadena de conexión "
                                                   "de libpq <conninfo> (la contraseña va en ~/.pgpass)."),
                                    QStringLiteral("conninfo"));
    parser.addOption(server);
    const QCommandLineOption copyTo(QStringLiteral("copy-to-server"),
                                    QStringLiteral("Copia las tablas del directorio de datos a un esquema vacío del "
                                                   "servidor <conninfo> y termina."),
                                    QStringLiteral("conninfo"));
    parser.addOption(copyTo);
    const QCommandLineOption check(QStringLiteral("check"),
                                   QStringLiteral("Revisa cada tabla, reconstruye la clave que encuentre mal y termina "
                                                  "(0: todas bien)."));
    parser.addOption(check);

    // Built by hand because Qt's own list of arguments needs the application object. The program's
    // name stays first, where the parser expects it and skips it.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QList<QCommandLineOption> options{help, version, dataDir, check};
    // parse() only reports failure, whereas process() would print Qt's own message and exit by
    // itself.
    const bool parsed = parser.parse(arguments);
    // A fault wins over help and version: "--help" beside an unknown option ends with 2, not 0.
    if (const QString error = fault(parser, parsed, arguments, options); !error.isEmpty()) {
        say(stderr, QStringLiteral("traspaso: %1\n\n%2").arg(error, usage(options)));
        return 2;
    }
    if (parser.isSet(help)) {
        say(stdout, usage(options));
        return 0;
    }
    if (parser.isSet(version)) {
        say(stdout, QStringLiteral("traspaso %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (parser.isSet(dataDir)) {
        // An empty value would silently mean the current directory.
        if (parser.value(dataDir).isEmpty()) {
            say(stderr, QStringLiteral("traspaso: --data-dir está vacío: falta el directorio de los datos.\n"));
            return 2;
        }
        // A relative name is resolved against the directory the program was started in: "datos"
        // given in /srv becomes /srv/datos. The messages then show the full path.
        const QString dir = QFileInfo(parser.value(dataDir)).absoluteFilePath();
        if (const QString why = unusable(dir); !why.isEmpty()) {
            say(stderr, QStringLiteral("traspaso: el directorio de datos %1 %2.\n").arg(dir, why));
            return 2;
        }
        // Done after unusable has made the directory, and before the copy, the store and the
        // check, which would otherwise work from the starting directory.
        QDir::setCurrent(dir);
    }
    // Ends the program whatever the copy returns, so --server and --check have no effect beside
    // it.
    if (parser.isSet(copyTo))
        return copyToServer(parser.value(copyTo));
    // Without --server the value passed is an empty string. The test is whether a code came back,
    // not whether it is nonzero, so a 0 would end the program too.
    if (const std::optional<int> ended = chooseStoreAtStart(parser.value(server)))
        return ended;
    // Reached only when the choice of store let the start go on.
    if (parser.isSet(check))
        return checkTables(stdout);
    return std::nullopt;
}

} // namespace traspaso
