#pragma once

#include "common/Fixture.h"

#include "core/Thread.h"

#include <QCoro/QCoroTask>

#include <QLabel>
#include <QString>
#include <QStringList>

#include <optional>

// The fast-load window running on a thread of the test, driven by its
// controls as its user drives it.
class RunningFastLoad {
public:
    explicit RunningFastLoad(Thread &t);
    ~RunningFastLoad();
    RunningFastLoad(const RunningFastLoad &) = delete;
    RunningFastLoad &operator=(const RunningFastLoad &) = delete;

    fw::WindowManager *window() const { return m_window; }
    bool ended() const { return m_done; }
    template <typename T = QWidget>
    T *control(const char *name) const
    {
        return m_done ? nullptr : controlOf<T>(m_window, name);
    }
    QString text(const char *label) const;

    // Types the name into the file entry and leaves it with enter, which
    // checks the file; true once the check has been told.
    bool check(const QString &name);
    // "Revisar", and the same wait.
    bool recheck();
    // As the user chooses a drop-down entry, by its value (";").
    void choose(const char *control, const QString &value);
    // "Cargar"; loaded() waits until the load has been told.
    void load();
    bool loaded();
    void press(const char *button);
    // "kind|lines|first lines" for each row of the check's list.
    QStringList kinds() const;

private:
    bool checked();
    QCoro::Task<> run(Thread &t);

    std::optional<QCoro::Task<>> m_task;
    fw::WindowManager *m_window = nullptr;
    bool m_done = false;
};
