/*
 * Composes the Czech message from the line and the expected text, or takes a ready one from a
 * derived class.
 */
#include "interchange/DfmError.h"

namespace tarvik {

// The base is initialised first, so expected is still intact when the message is built.
DfmError::DfmError(std::string expected, int line)
    : Error("Text formuláře nelze přečíst: na řádku " + std::to_string(line) + " chybí „" +
            expected + "“."),
      m_expected(std::move(expected)), m_line(line) {}

DfmError::DfmError(const std::string& message, std::string expected, int line)
    : Error(message), m_expected(std::move(expected)), m_line(line) {}

std::string DfmError::describe() const {
    return "unexpected(\"" + m_expected + "\", line: " + std::to_string(m_line) + ")";
}

} // namespace tarvik
