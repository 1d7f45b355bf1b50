#pragma once

#include "platform/drivers/DriverTypes.h"

#include <vector>

namespace fw {

// The order of a key worked out in memory over record images, exactly as
// the table file's index gives it: the key's fields in turn (numbers by
// value, case-insensitive text by the keys' collation, other text by its
// characters), then the record position. A list that holds a whole table
// reads it in file order, which is fast, and sorts it here, which is faster
// than walking the index.
class KeyOrder {
public:
    // Key -1 is file order: every record, by position.
    KeyOrder(const drv::TableDef &table, int key);

    // False when a field of the key is of a kind compared only by the file.
    bool valid() const { return m_valid; }
    // Whether the key holds the record: one that leaves out empty values
    // holds no record whose key fields are all zero or blank.
    bool holds(const char *image) const;
    // The key fields of two records: negative, zero or positive.
    int compare(const char *a, const char *b) const;
    // The order of count images lying recordSize apart, loaded in position
    // order: indexes of the images, first to last. Records of equal keys
    // keep the order they were loaded in.
    std::vector<int> sort(const char *images, int count) const;
    // Where a record goes among sorted images (its own position breaking ties).
    int placeOf(const char *images, const drv::RecordPosition *positions, int count, const char *image,
                drv::RecordPosition position) const;

private:
    struct Part {
        const drv::FieldDef *field;
        bool text;
        bool noCase;
    };
    int compareParts(const Part &part, const char *a, const char *b) const;
    std::vector<int> sortByNumber(const char *images, int count) const;
    std::vector<int> sortByText(const char *images, int count) const;

    std::vector<Part> m_parts;
    int m_recordSize = 0;
    bool m_excludeEmpty = false;
    bool m_valid = true;
};

} // namespace fw
