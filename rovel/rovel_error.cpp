// rovel_error.cpp: the message table of the rovel error codes, shared by every
// backend (each backend produces only some of the codes).
// Exported: rovel_error (rovel.h).
// Invariant: the table has one entry per ROVEL_ERROR_CODE, in code order.
// Tested by rovel_posix_test.cpp.
#include <array>

#include "rovel_internal.h"

namespace {
constexpr std::array<const char *, ROVEL_ERR_COUNT> rovel_messages = {
    nullptr,             // ROVEL_OK
    "general error",     // ROVEL_ERR_GENERAL
    "out of memory",     // ROVEL_ERR_NOMEM
    "not found",         // ROVEL_ERR_NOT_FOUND
    "not a directory",   // ROVEL_ERR_NOT_DIR
    "access denied",     // ROVEL_ERR_ACCESS
    "out of resource",   // ROVEL_ERR_RESOURCE
};
}   // namespace

// Codes outside the table have no message, like code 0: callers pass only codes
// that rovel_open set.
const char *rovel_error(int error) {
    if (error < 0 || error >= ROVEL_ERR_COUNT) return nullptr;
    return rovel_messages[static_cast<size_t>(error)];
}
