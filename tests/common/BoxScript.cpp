/*
 * Installs a message box handler for the object's lifetime that records each request, then answers
 * from the front of the queue.
 */
#include "common/BoxScript.h"

BoxScript::BoxScript()
{
    rt::setMessageBoxHandler([this](const rt::MessageBoxRequest &r) {
        m_shown.append({r.caption, rt::boxText(r.text), r.icon, r.buttons, r.defaultButton});
        if (m_answers.empty())
            return r.defaultButton;
        const int a = m_answers.front();
        m_answers.pop_front();
        return a;
    });
}

BoxScript::~BoxScript()
{
    // Leaves an empty handler, not an earlier one, so scripts do not nest.
    rt::setMessageBoxHandler({});
}

QStringList BoxScript::captions() const
{
    QStringList c;
    for (const ShownBox &b : m_shown)
        c << b.caption;
    return c;
}

QStringList BoxScript::texts() const
{
    QStringList t;
    for (const ShownBox &b : m_shown)
        t << b.text;
    return t;
}
