#include "common/Holder.h"

#include "common/TestStore.h"

#include <QFileInfo>

Holder::Holder(const QStringList &arguments)
{
    // On the server a table held for writing is one a load holds; held
    // even for reading, one locked whole.
    QStringList held = arguments;
    if (teststore::onServer() && held.value(0) == QLatin1String("sqlite"))
        held = {QStringLiteral("postgres"), QFileInfo(held.value(1)).completeBaseName().toLower(), held.value(2)};
    m_process.start(QStringLiteral(HELPER_DIR "/helper_holder"), held);
    m_held = m_process.waitForReadyRead(10000) && m_process.readLine().trimmed() == "held";
}

bool Holder::release()
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    m_process.closeWriteChannel();
    if (m_process.waitForFinished(10000))
        return true;
    m_process.kill();
    m_process.waitForFinished(1000);
    return false;
}
