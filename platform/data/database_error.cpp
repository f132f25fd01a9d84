/*
 * Throws from one place, so calls to it never return.
 */
#include "platform/data/database_error.h"

namespace platform {

void DatabaseError(const std::string& message) { throw EDatabaseError(message); }

}  // namespace platform
