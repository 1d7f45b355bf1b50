/*
 * Enters the directory before the case's store begins, and undoes both in reverse.
 */
#include "common/ScratchDir.h"

#include "common/TestStore.h"

#include <QDir>

ScratchDir::ScratchDir() : m_previous(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
    teststore::beginCase();
}

ScratchDir::~ScratchDir()
{
    teststore::endCase();
    QDir::setCurrent(m_previous);
}
