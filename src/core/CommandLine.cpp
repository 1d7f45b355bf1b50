#include "core/CommandLine.h"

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

QString usage(const QCommandLineParser &parser)
{
    // Without an application object yet, Qt cannot name the program itself.
    return parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("traspaso"));
}

void say(std::FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

// Makes the directory if it is missing and proves it can be written by
// writing in it: permission bits alone do not say so (root, read-only mounts).
QString unusable(const QString &dir)
{
    const std::filesystem::path path(QFile::encodeName(dir).toStdString());
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec))
        return QStringLiteral("is not a directory");
    std::filesystem::create_directories(path, ec);
    if (ec)
        return QStringLiteral("cannot be made (%1)").arg(QString::fromLocal8Bit(ec.message().c_str()));
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".traspaso-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("cannot be written");
    return {};
}

} // namespace

std::optional<int> takeCommandLine(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("traspaso"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TRASPASO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Loads delimited text files into the people table and keeps the people in a browse."));
    // Not addHelpOption(): it offers Qt's own options, which this program does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help and ends."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Keep the tables and traspaso.INI in <dir>, made if missing "
                                                    "(default: the current directory)."),
                                     QStringLiteral("dir"));
    parser.addOption(dataDir);
    const QCommandLineOption check(QStringLiteral("check"),
                                   QStringLiteral("Revisa cada tabla, reconstruye la clave que encuentre mal y termina "
                                                  "(0: todas bien)."));
    parser.addOption(check);

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    if (!parser.parse(arguments))
        error = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst());
    if (!error.isEmpty()) {
        say(stderr, QStringLiteral("traspaso: %1\n\n%2").arg(error, usage(parser)));
        return 2;
    }
    if (parser.isSet(help)) {
        say(stdout, usage(parser));
        return 0;
    }
    if (parser.isSet(version)) {
        say(stdout, QStringLiteral("traspaso %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (parser.isSet(dataDir)) {
        const QString dir = QFileInfo(parser.value(dataDir)).absoluteFilePath();
        if (const QString why = unusable(dir); !why.isEmpty()) {
            say(stderr, QStringLiteral("traspaso: the data directory %1 %2.\n").arg(dir, why));
            return 2;
        }
        QDir::setCurrent(dir);
    }
    if (parser.isSet(check))
        return checkTables(stdout);
    return std::nullopt;
}

} // namespace traspaso
