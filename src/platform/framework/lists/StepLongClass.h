#pragma once

#include "platform/framework/lists/StepClass.h"

#include <cstdint>

namespace fw {

// The step of a numeric key field: a value's place in proportion between
// the lowest and the highest value.
class StepLongClass : public StepClass {
public:
    void setLimit(std::int64_t low, std::int64_t high);
    // At least 1, at most 100; 50 when the limits are equal.
    int getPercentile(std::int64_t value) const;
    std::int64_t getValue(int percentile) const;

    void setLimit(const FieldRef &low, const FieldRef &high) override;
    int getPercentile(const FieldRef &value) const override;
    void setValue(FieldRef &field, int percentile) const override;

    std::int64_t low() const { return m_low; }
    std::int64_t high() const { return m_high; }

private:
    std::int64_t m_low = 0;
    std::int64_t m_high = 0;
};

} // namespace fw
