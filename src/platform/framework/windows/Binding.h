#pragma once

#include "platform/framework/files/Picture.h"
#include "platform/framework/files/Variable.h"

#include <QPointer>
#include <QWidget>

namespace fw {

// A control bound to the variable it shows: an entry, a display-only text,
// a drop-down list whose entries carry values, a check box. The picture
// formats what is shown and limits what can be typed.
class Binding {
public:
    Binding(QWidget *control, Variable variable, Picture picture);

    QWidget *control() const { return m_control; }
    const Variable &variable() const { return m_variable; }
    const Picture &picture() const { return m_picture; }
    // Takes what the user can change: entries, lists, check boxes.
    bool takesInput() const;

    // Variable -> control.
    void display() const;
    // Control -> variable.
    void update() const;

private:
    QPointer<QWidget> m_control;
    Variable m_variable;
    Picture m_picture;
};

} // namespace fw
