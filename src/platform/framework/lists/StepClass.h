#pragma once

namespace fw {

class FieldRef;

// Maps the value of a sort order's key field to a place between the first
// and the last record, in percent: where a list's thumb stands, and where
// a thumb dragged to a percentage puts the list.
class StepClass {
public:
    virtual ~StepClass() = default;

    // The values of the first and the last record of the order.
    virtual void setLimit(const FieldRef &low, const FieldRef &high) = 0;
    // From 1 to 100.
    virtual int getPercentile(const FieldRef &value) const = 0;
    // Puts into the field the value that stands at the percentage.
    virtual void setValue(FieldRef &field, int percentile) const = 0;
};

} // namespace fw
