#pragma once

#include <QMainWindow>
#include <QPointer>

#include <array>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QPushButton;

// The application frame APPFRAME: an MDI frame with the menu bar, the
// one-button toolbar and the four-zone status bar. The standard entries act
// by themselves; the others become accepted events of the frame's window manager.
class AppFrame : public QMainWindow {
    Q_OBJECT
public:
    AppFrame();
    ~AppFrame() override;

    QMdiArea *area() const { return m_area; }
    QLabel *statusZone(int zone) const { return m_zones.at(std::size_t(zone - 1)); } // 1 to 4
    QAction *browsePeople() const { return m_browsePeople; }
    QAction *browseOtros() const { return m_browseOtros; }
    QAction *cargaRapida() const { return m_cargaRapida; }
    QAction *cargasRealizadas() const { return m_cargasRealizadas; }
    QAction *exportar() const { return m_exportar; }
    QPushButton *cargar() const { return m_cargar; }

    // The status text of the focused control, or the given menu text.
    void showStatus(const QString &text);

protected:
    bool event(QEvent *event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void fillWindowList(QMenu *menu);
    QString focusStatus() const;

    QMdiArea *m_area = nullptr;
    std::array<QLabel *, 4> m_zones{};
    QAction *m_browsePeople = nullptr;
    QAction *m_browseOtros = nullptr;
    QAction *m_cargaRapida = nullptr;
    QAction *m_cargasRealizadas = nullptr;
    QAction *m_exportar = nullptr;
    QPushButton *m_cargar = nullptr;
    QAction *m_windowListStart = nullptr;
    QMetaObject::Connection m_focusWatch;
};
