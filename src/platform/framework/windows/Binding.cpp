/*
 * Carries a value between a variable and the control that shows it, choosing the way by the
 * control's Qt class. The constructor limits what can be typed, display formats the variable into
 * the control, and update writes the control's content back. The control is held by a guarded
 * pointer, so both directions do nothing once it is destroyed.
 */
#include "platform/framework/windows/Binding.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <limits>

namespace fw {

Binding::Binding(QWidget *control, Variable variable, Picture picture)
    : m_control(control), m_variable(variable), m_picture(picture)
{
    if (auto *entry = qobject_cast<QLineEdit *>(control)) {
        // The shorter limit wins: a capacity of 20 with a picture width of 8 allows 8 characters.
        // A picture without a width leaves the capacity, and the result is at least 1.
        int limit = m_variable.capacity();
        if (m_picture.width() > 0)
            limit = std::min(limit, m_picture.width());
        entry->setMaxLength(std::max(limit, 1));
        // A number picture without a sign accepts from 0; a signed one, or a numeric variable
        // without a picture, also takes negative numbers.
        if (m_picture.isNumber() || (m_picture.kind() == Picture::Kind::None && m_variable.isNumeric()))
            entry->setValidator(new QIntValidator(
                m_picture.allowsSign() || m_picture.kind() == Picture::Kind::None ? std::numeric_limits<int>::min() : 0,
                std::numeric_limits<int>::max(), entry));
    }
}

bool Binding::takesInput() const
{
    return qobject_cast<QLineEdit *>(m_control) || qobject_cast<QComboBox *>(m_control)
        || qobject_cast<QAbstractButton *>(m_control) || qobject_cast<QAbstractSpinBox *>(m_control);
}

void Binding::display() const
{
    if (!m_control)
        return;
    const QString value = m_picture.format(m_variable.text());
    if (auto *entry = qobject_cast<QLineEdit *>(m_control)) {
        // Setting equal text would still move the cursor, so it is skipped; the modified flag is
        // cleared either way.
        if (entry->text() != value)
            entry->setText(value);
        entry->setModified(false);
    } else if (auto *label = qobject_cast<QLabel *>(m_control)) {
        label->setText(value);
    } else if (auto *combo = qobject_cast<QComboBox *>(m_control)) {
        const QString raw = m_variable.text();
        // Looks for the value among the entries' data first, then among their texts; without a
        // match the index is -1, which selects nothing.
        int index = combo->findData(raw);
        if (index < 0)
            index = combo->findText(raw);
        combo->setCurrentIndex(index);
    } else if (auto *spin = qobject_cast<QSpinBox *>(m_control)) {
        spin->setValue(int(m_variable.number()));
    } else if (auto *button = qobject_cast<QAbstractButton *>(m_control)) {
        if (button->isCheckable())
            button->setChecked(m_variable.number() != 0);
    }
}

void Binding::update() const
{
    if (!m_control)
        return;
    if (auto *entry = qobject_cast<QLineEdit *>(m_control)) {
        m_variable.setText(m_picture.deformat(entry->text()));
    } else if (auto *combo = qobject_cast<QComboBox *>(m_control)) {
        // With no entry selected, the variable keeps its value.
        if (combo->currentIndex() < 0)
            return;
        const QVariant data = combo->currentData();
        m_variable.setText(data.isValid() ? data.toString() : combo->currentText());
    } else if (auto *spin = qobject_cast<QSpinBox *>(m_control)) {
        m_variable.setNumber(spin->value());
    } else if (auto *button = qobject_cast<QAbstractButton *>(m_control)) {
        if (button->isCheckable())
            m_variable.setNumber(button->isChecked() ? 1 : 0);
    }
}

} // namespace fw
