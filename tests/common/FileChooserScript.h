#pragma once

#include "platform/runtime/FileDialog.h"

#include <QList>
#include <QString>

#include <deque>
#include <initializer_list>

// Stands in for the user at the file-open dialog while it lives: records what
// each dialog was asked to show and answers with the queued paths, one per
// dialog in order, or cancels (an empty path) once the queue is empty.
class FileChooserScript {
public:
    FileChooserScript();
    ~FileChooserScript();
    FileChooserScript(const FileChooserScript &) = delete;
    FileChooserScript &operator=(const FileChooserScript &) = delete;

    void choose(const QString &path) { m_answers.push_back(path); }
    void choose(std::initializer_list<QString> paths) { m_answers.insert(m_answers.end(), paths); }
    const QList<rt::FileDialogRequest> &asked() const { return m_asked; }

private:
    QList<rt::FileDialogRequest> m_asked;
    std::deque<QString> m_answers;
};
