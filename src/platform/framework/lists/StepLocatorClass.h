#pragma once

#include "platform/framework/lists/LocatorClass.h"

namespace fw {

// Typing a character positions the list at the first record whose field is
// not below it; the character that the highlighted record's field already
// begins with changes nothing. On a numeric field only digits are taken.
class StepLocatorClass : public LocatorClass {
public:
    bool takeKey(const QString &text) override;
};

} // namespace fw
