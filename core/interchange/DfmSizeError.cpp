/*
 * Builds its own Czech message and passes "end" as the expected text, so describe() works as for
 * other DfmErrors.
 */
#include "interchange/DfmSizeError.h"

#include <string>

namespace tarvik {

DfmSizeError::DfmSizeError(std::size_t limit, int line)
    : DfmError("Text formuláře má na řádku " + std::to_string(line) + " víc než " +
                   std::to_string(limit) + " objektů, vlastností a hodnot, tolik jich nenačtu.",
               "end", line),
      m_limit(limit) {}

} // namespace tarvik
