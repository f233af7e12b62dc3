#pragma once

#include "catalog/BlockDef.h"

#include <mutex>
#include <string_view>
#include <vector>

namespace tarvik {

/// Where the catalog finds the blocks of installed extensions. The extension library implements
/// it; the catalog holds only this interface so that it never links the library itself.
///
/// defs() and definition() are called only while lock() is held. A definition handed out stays
/// valid and unchanged for the life of the source (an install keeps superseded definitions
/// alive), because catalog look-ups return plain pointers that outlive the lock.
class ExtensionSource {
public:
    virtual ~ExtensionSource() = default;
    /// Guards defs() and definition(); not re-entrant.
    virtual std::mutex& lock() = 0;
    /// The definitions of every registered extension block, in registration order.
    virtual const std::vector<BlockDef>& defs() const = 0;
    /// The definition of an upper-cased GUID; nullptr when no extension block has it.
    virtual const BlockDef* definition(std::string_view guid) const = 0;
};

} // namespace tarvik
