#pragma once

#include "platform/framework/lists/StepClass.h"

#include <QByteArray>

namespace fw {

// The step of a text key field: 100 steps spread between the lowest and
// the highest value over the characters it counts (letters, digits, or
// both), with or without regard to case. Other characters count as the
// nearest of those below them.
class StepStringClass : public StepClass {
public:
    enum Characters { Letters = 1, Digits = 2, LettersAndDigits = Letters | Digits };
    void Init(Characters characters, bool caseSensitive = false);

    // Windows-1252 bytes.
    void setLimit(const QByteArray &low, const QByteArray &high);
    // At least 1, at most 100; 50 when the limits are equal.
    int getPercentile(const QByteArray &value) const;
    QByteArray getValue(int percentile) const;

    void setLimit(const FieldRef &low, const FieldRef &high) override;
    int getPercentile(const FieldRef &value) const override;
    void setValue(FieldRef &field, int percentile) const override;

private:
    long double place(const QByteArray &value) const;
    int rank(unsigned char c) const;

    QByteArray m_symbols = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    bool m_caseSensitive = false;
    long double m_low = 0;
    long double m_high = 1;
};

} // namespace fw
