#pragma once

#include "common/Fixture.h"

#include "core/Thread.h"
#include "platform/framework/windows/WindowManager.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

struct MapEntry {
    const char *tabla;
    std::int16_t orden;
    std::int16_t idcampo;
    const char *campo;
};
// Writes field-map rows into IDCAMPOS.db.
void AddFieldMap(Thread &t, const std::vector<MapEntry> &rows);
// The map of "PEO" that most loads use: first name, last name, gender.
void AddNamesMap(Thread &t);

// Writes people with these identifiers into PEO.db.
void AddPeopleIds(Thread &t, const std::vector<int> &ids);

// The people as stored in PEO.db, "id|first|last|gender" each, in identifier order.
QStringList StoredPeople();

// Writes the bytes as a file in the current directory; returns its name.
QString WriteFile(const QString &name, const QByteArray &bytes);

// The newest open window whose object name is `name`.
fw::WindowManager *NewestWindow(const QString &name);
template <typename T = QWidget>
T *ControlOf(fw::WindowManager *w, const char *name)
{
    return w && w->window() ? w->window()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// A small program of this suite, started with its arguments; it prints a
// line when it is ready and holds until its standard input closes.
class Helper {
public:
    explicit Helper(const QStringList &arguments);
    ~Helper();
    // Waits for the line it prints once ready ("held").
    bool ready(const QByteArray &word = "held");
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_output;
};
QString HelperPath();
