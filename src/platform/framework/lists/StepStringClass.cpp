#include "platform/framework/lists/StepStringClass.h"

#include "platform/framework/files/FieldRef.h"
#include "platform/runtime/Cp1252.h"

#include <algorithm>
#include <cmath>

namespace fw {

namespace {
// Characters of a value that count towards its place; enough for 100 steps.
constexpr int kSignificant = 4;
} // namespace

void StepStringClass::Init(Characters characters, bool caseSensitive)
{
    m_caseSensitive = caseSensitive;
    m_symbols.clear();
    if (characters & Digits)
        m_symbols += "0123456789";
    if (characters & Letters) {
        m_symbols += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        if (caseSensitive)
            m_symbols += "abcdefghijklmnopqrstuvwxyz";
    }
    m_low = 0;
    m_high = 1;
}

// 0 below every symbol, 1 + the symbol's index at it, the symbols below between them.
int StepStringClass::rank(unsigned char c) const
{
    if (!m_caseSensitive)
        c = cp1252::upper(c);
    int below = 0;
    for (char s : m_symbols) {
        const auto u = static_cast<unsigned char>(s);
        if (u == c)
            return below + 1;
        if (u < c)
            ++below;
    }
    return below;
}

long double StepStringClass::place(const QByteArray &value) const
{
    const long double base = m_symbols.size() + 1;
    long double p = 0;
    long double scale = 1;
    for (int i = 0; i < kSignificant; ++i) {
        scale /= base;
        const int r = i < value.size() ? rank(static_cast<unsigned char>(value.at(i))) : 0;
        p += r * scale;
    }
    return p;
}

void StepStringClass::setLimit(const QByteArray &low, const QByteArray &high)
{
    m_low = place(low);
    m_high = place(high);
    if (m_high < m_low)
        std::swap(m_low, m_high);
}

int StepStringClass::getPercentile(const QByteArray &value) const
{
    if (m_high == m_low)
        return 50;
    const long double p = (place(value) - m_low) * 100.0L / (m_high - m_low);
    // A hair above, so that a value exactly at a step is not rounded below it.
    return int(std::clamp<long double>(std::floor(p + 1e-9L), 1.0L, 100.0L));
}

QByteArray StepStringClass::getValue(int percentile) const
{
    long double p = m_low + (m_high - m_low) * std::clamp(percentile, 0, 100) / 100.0L;
    const long double base = m_symbols.size() + 1;
    QByteArray out;
    for (int i = 0; i < kSignificant; ++i) {
        p *= base;
        // A hair above, so that a value that is exactly a place is not rounded below it.
        int r = int(std::floor(p + 1e-9L));
        r = std::clamp(r, 0, int(m_symbols.size()));
        p -= r;
        out += r == 0 ? ' ' : m_symbols.at(r - 1);
    }
    while (out.endsWith(' '))
        out.chop(1);
    return out;
}

void StepStringClass::setLimit(const FieldRef &low, const FieldRef &high)
{
    setLimit(low.text(), high.text());
}

int StepStringClass::getPercentile(const FieldRef &value) const
{
    return getPercentile(value.text());
}

void StepStringClass::setValue(FieldRef &field, int percentile) const
{
    field.assign(getValue(percentile));
}

} // namespace fw
