/*
 * Finds windows and controls by object name and types into entries with simulated QTest key
 * events.
 */
#include "common/OnScreen.h"

#include <QTest>

fw::WindowManager *OpenWindow(const QString &name)
{
    const auto open = fw::WindowManager::openWindows();
    // Walked from the back, so of two open windows sharing a name the later one in the list wins.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if ((*it)->isOpen() && (*it)->window() && (*it)->window()->objectName() == name)
            return *it;
    }
    return nullptr;
}

void type(QLineEdit *entry, const QString &text)
{
    entry->setFocus();
    // With everything selected, the first key typed replaces the old text.
    entry->selectAll();
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(entry, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, entry, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
