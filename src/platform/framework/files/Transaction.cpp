/*
 * Forwards to the session while m_active records whether a rollback is still owed.
 */
#include "platform/framework/files/Transaction.h"

namespace fw {

drv::Result Transaction::begin(const std::vector<drv::KeyedFile *> &files, int timeoutMs)
{
    drv::Result r = m_session.begin(files, timeoutMs);
    m_active = r.ok();
    return r;
}

drv::Result Transaction::commit()
{
    // Cleared before the outcome is known, so the destructor does not roll back after a failed
    // commit.
    m_active = false;
    return m_session.commit();
}

void Transaction::rollback()
{
    if (m_active) {
        m_active = false;
        m_session.rollback();
    }
}

} // namespace fw
