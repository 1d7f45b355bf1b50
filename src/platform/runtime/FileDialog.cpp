#include "platform/runtime/FileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace rt {

namespace {

FileDialogHandler &handler()
{
    static FileDialogHandler h;
    return h;
}

QString showReal(const FileDialogRequest &r)
{
    QFileDialog dialog(QApplication::activeWindow(), r.caption);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Qt's own dialog matches the patterns without regard to letter case, as users of "*.Txt" expect.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(fileDialogFilters(r.filter));
    dialog.setDirectory(r.directory.isEmpty() ? QDir::currentPath() : r.directory);
    if (!r.file.isEmpty())
        dialog.selectFile(r.file);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

} // namespace

QStringList fileDialogFilters(const QString &filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns);
    }
    return out;
}

QString chooseFile(const FileDialogRequest &request)
{
    // Whatever the dialog does, the table files and the INI file stay where the program started.
    const QString keep = QDir::currentPath();
    QString chosen = handler() ? handler()(request) : showReal(request);
    if (QDir::currentPath() != keep)
        QDir::setCurrent(keep);
    return chosen;
}

void setFileDialogHandler(FileDialogHandler h)
{
    handler() = std::move(h);
}

} // namespace rt
