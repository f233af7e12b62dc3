#pragma once

#include "Error.h"

namespace tarvik {

/// A text that is not a plan: malformed JSON, a required key missing or a value of the wrong
/// type. The message is a short Czech phrase naming the key or position.
class PlanFormatError : public Error {
public:
    using Error::Error;
};

} // namespace tarvik
