#pragma once

#include "platform/framework/lists/BrowseClass.h"

namespace loader {

// The loader's list of field-map rows, in bands: after every fetch the rows
// at even positions of the page get a silver background in every column;
// a row rebuilt outside a fetch is coloured for the highlighted row's position.
class FieldMapList : public fw::BrowseClass {
public:
    int Fetch(Direction direction, int count) override;
    void SetQueueRecord() override;

private:
    void colour(fw::BrowseRow &row, int position);
};

} // namespace loader
