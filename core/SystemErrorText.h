#pragma once

#include <string>
#include <system_error>

namespace tarvik {

/// The cause of a failed file or socket call as the user reads it: Czech for the errors that
/// file and socket work meets, the system's own text for any other.
std::string systemErrorText(int error);
/// The same for an error code of the generic or system category; another category's message.
std::string systemErrorText(const std::error_code& error);

} // namespace tarvik
