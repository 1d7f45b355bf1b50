#pragma once

#include "platform/runtime/MessageBox.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <initializer_list>

// What the user saw in one message box; the text as the box shows it.
struct ShownBox {
    QString caption;
    QString text;
    rt::Icon icon = rt::Icon::None;
    int buttons = 0;
    int defaultButton = 0;
};

// Stands in for the user at the message box while it lives: records every
// box and answers with the queued buttons, one per box in order, or with the
// box's default button once the queue is empty.
class BoxScript {
public:
    BoxScript();
    ~BoxScript();
    BoxScript(const BoxScript &) = delete;
    BoxScript &operator=(const BoxScript &) = delete;

    void answer(int button) { m_answers.push_back(button); }
    void answer(std::initializer_list<int> buttons) { m_answers.insert(m_answers.end(), buttons); }
    const QList<ShownBox> &shown() const { return m_shown; }
    QStringList captions() const;
    QStringList texts() const;
    void clear() { m_shown.clear(); }

private:
    QList<ShownBox> m_shown;
    std::deque<int> m_answers;
};
