#pragma once

#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/FixedString.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace fw {

class INIClass;

// The pages a text such as "1-3, 5, 9-" names, in order and each once, of a
// report of pageCount pages; nothing when the text names none or holds
// anything else (a page outside the report is refused too).
std::optional<std::vector<int>> parsePageList(const QString &text, int pageCount);

// The preview's dialogs, each a window of the preview's thread that the
// preview awaits; a completed response means the user confirmed.

// "Jump to a Report Page": the page to go to.
class PreviewJumpDialog : public WindowManager {
public:
    PreviewJumpDialog(rt::LogicalThread &thread, Errors errors, int page, int pageCount);
    Level Init() override;
    QCoro::Task<Level> TakeAccepted() override;
    int page() const { return m_page; }

private:
    std::int32_t m_page;
    int m_pageCount;
    QLineEdit *m_entry = nullptr;
    QPushButton *m_ok = nullptr;
};

// "Change the Report Display": how many pages across and down.
class PreviewDisplayDialog : public WindowManager {
public:
    PreviewDisplayDialog(rt::LogicalThread &thread, Errors errors, int across, int down);
    Level Init() override;
    QCoro::Task<Level> TakeAccepted() override;
    int across() const { return m_across; }
    int down() const { return m_down; }

private:
    std::int32_t m_across;
    std::int32_t m_down;
    QPushButton *m_ok = nullptr;
};

// "Pages to Print": the pages as text; its placement is kept in the INI file.
class PreviewPagesDialog : public WindowManager {
public:
    PreviewPagesDialog(rt::LogicalThread &thread, Errors errors, const QString &pages, int pageCount, INIClass *ini);
    Level Init() override;
    Level Kill() override;
    QCoro::Task<Level> TakeAccepted() override;
    QString pages() const;

private:
    rt::CString<256> m_pages;
    int m_pageCount;
    INIClass *m_ini;
    QLineEdit *m_entry = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace fw
