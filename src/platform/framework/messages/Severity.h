#pragma once

#include <cstdint>

namespace fw {

using MessageId = std::uint16_t;

// Severity of a message, and the result of raising one and of the managers'
// operations: 0 done, 4 cancelled, 5 refused after a notice.
enum Level : std::uint8_t {
    Benign = 0,
    User = 1,
    Program = 2,
    Fatal = 3,
    Cancel = 4,
    Notify = 5,
};

// Request codes carried in GlobalRequest; response codes left in GlobalResponse.
enum Request : std::uint8_t {
    NoRequest = 0,
    InsertRecord = 1,
    ChangeRecord = 2,
    DeleteRecord = 3,
    SelectRecord = 4,
    ProcessRecord = 5,
    ViewRecord = 6,
};

enum Response : std::uint8_t {
    NoResponse = 0,
    RequestCompleted = 1,
    RequestCancelled = 2,
};

} // namespace fw
