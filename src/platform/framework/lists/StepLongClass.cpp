/*
 * Places a number between two limits by linear proportion, and back; the FieldRef overloads only
 * convert to and from the 64-bit ones.
 */
#include "platform/framework/lists/StepLongClass.h"

#include "platform/framework/files/FieldRef.h"

#include <algorithm>

namespace fw {

void StepLongClass::setLimit(std::int64_t low, std::int64_t high)
{
    // The limits may come in either order; std::clamp in getValue needs the lower one first.
    m_low = std::min(low, high);
    m_high = std::max(low, high);
}

int StepLongClass::getPercentile(std::int64_t value) const
{
    if (m_high == m_low)
        return 50;
    // In long double: the span of two 64-bit values does not fit in one.
    const long double p =
        (static_cast<long double>(value) - m_low) * 100.0L / (static_cast<long double>(m_high) - m_low);
    // The fraction is cut off: with limits 0 and 200, 199 gives 99.5 and so 99.
    return int(std::clamp<long double>(p, 1.0L, 100.0L));
}

std::int64_t StepLongClass::getValue(int percentile) const
{
    percentile = std::clamp(percentile, 0, 100);
    // With limits 10 and 20, 25 percent gives 12.5, cut to 12.
    const long double v = m_low + (static_cast<long double>(m_high) - m_low) * percentile / 100.0L;
    return std::clamp(static_cast<std::int64_t>(v), m_low, m_high);
}

void StepLongClass::setLimit(const FieldRef &low, const FieldRef &high)
{
    setLimit(low.number(), high.number());
}

int StepLongClass::getPercentile(const FieldRef &value) const
{
    return getPercentile(value.number());
}

void StepLongClass::setValue(FieldRef &field, int percentile) const
{
    field.assign(getValue(percentile));
}

} // namespace fw
