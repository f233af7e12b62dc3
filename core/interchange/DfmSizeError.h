#pragma once

#include "interchange/DfmError.h"

#include <cstddef>

namespace tarvik {

/// Form text holding more parts (objects, properties and the items of lists, collections and
/// sets) than the reader takes: such a tree would grow far beyond the size of its text.
class DfmSizeError : public DfmError {
public:
    DfmSizeError(std::size_t limit, int line);

    /// The number of parts the reader takes.
    std::size_t limit() const { return m_limit; }

private:
    std::size_t m_limit;
};

} // namespace tarvik
