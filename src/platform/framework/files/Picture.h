#pragma once

#include <QString>

namespace fw {

// A display picture as the windows give it: "@S30" (text of 30 characters),
// "@n-7" (a number of 7 positions that may be negative) or a pattern between
// two p's, "pPage <<<#p", whose "#" and "<" are digit positions ("<" blank
// for a leading zero) and whose other characters stand as they are. The
// leading "@" may be left out; letter case does not matter.
class Picture {
public:
    enum class Kind { None, String, Number, Pattern };

    Picture() = default;
    explicit Picture(const QString &picture);

    Kind kind() const { return m_kind; }
    int width() const { return m_width; } // 0: no limit
    bool allowsSign() const { return m_sign; }
    bool isNumber() const { return m_kind == Kind::Number; }

    // The value as the control shows it.
    QString format(const QString &value) const;
    // What the user typed, as the value to store.
    QString deformat(const QString &typed) const;

private:
    QString formatPattern(const QString &value) const;

    Kind m_kind = Kind::None;
    int m_width = 0;
    bool m_sign = false;
    QString m_pattern;
};

} // namespace fw
