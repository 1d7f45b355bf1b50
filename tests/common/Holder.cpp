#include "common/Holder.h"

Holder::Holder(const QStringList &arguments)
{
    m_process.start(QStringLiteral(HELPER_DIR "/helper_holder"), arguments);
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
