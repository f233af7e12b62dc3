#pragma once

#include <string>
#include <system_error>

namespace tarvik {

/// The cause of a failed system call as the user reads it, always in Czech: a sentence for the
/// errors that file, socket and process work meets, the error's number for any other.
std::string systemErrorText(int error);
/// The same for an error code of the generic or system category; another category's message.
std::string systemErrorText(const std::error_code& error);

} // namespace tarvik
