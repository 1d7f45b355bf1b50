#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary directory made the current one while the object lives: the
// table files a test makes land there and go with it, and the directory the
// test started in is current again afterwards. On the server's run
// (common/TestStore.h) a schema of its own likewise holds the tables.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};
