#pragma once

// What the benches that drive the program share: its first thread, the
// people table filled fast, the field map of the loads, a key pressed in a
// window.

#include <QString>

#include <functional>
#include <memory>
#include <string_view>

class QWidget;
class Thread;

// Without a display the windows go to the offscreen platform; call it
// before the application is made.
void offscreenWithoutDisplay();

// The first thread as the program body starts it: the message service
// reporting through its status, then its table managers.
std::unique_ptr<Thread> startFirstThread();

// The people table as the driver creates it, filled with people 1..count in
// one transaction: "Nombre n", the last name given for n (a view of text
// that outlives the call), F and M by turns.
void fillPeople(Thread &t, long count, const std::function<std::string_view(long id)> &lastName);

// The field map of "PEO" that the loads use, written into IDCAMPOS.db: the
// first three pieces of a line are the first name, the last name and the gender.
void writeNamesMap(Thread &t);

// A key press sent straight to the widget, as the keyboard would send it.
void pressKey(QWidget *widget, int key, const QString &text = {});
