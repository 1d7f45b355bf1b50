/*
 * Installs a file dialog handler for the object's lifetime; it captures this, so the destructor
 * has to remove it.
 */
#include "common/FileChooserScript.h"

FileChooserScript::FileChooserScript()
{
    rt::setFileDialogHandler([this](const rt::FileDialogRequest &r) {
        m_asked.append(r);
        if (m_answers.empty())
            return QString();
        QString path = m_answers.front();
        m_answers.pop_front();
        return path;
    });
}

FileChooserScript::~FileChooserScript()
{
    rt::setFileDialogHandler({});
}
