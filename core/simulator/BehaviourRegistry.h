#pragma once

#include "simulator/SimModule.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// The table of block behaviours by block type name (exact, case-sensitive). Each family of
/// blocks adds its behaviours in one registration step; shared() runs the steps in a fixed
/// order once and never changes afterwards.
///
/// A behaviour that reads pins by label lists the labels when it is added; the simulator finds
/// them once per module when it is built, and the behaviour reads them by their position in
/// that list (BlockContext::readBool(0) is the first label's pin).
///
/// A behaviour whose block has settings in its element (a mode, an inverted output) gives a
/// reader for them: the simulator reads them once per module when it is built, and the
/// behaviour finds them in BlockContext::settings(), so that no tick looks at the element.
class BehaviourRegistry {
public:
    /// Packs what a behaviour needs from the block's element into the module's settings word.
    using SettingsReader = std::uint32_t (*)(const SimModule&);

    /// One registered behaviour with the labels it reads by name.
    struct Entry {
        Behaviour behaviour = nullptr;
        std::vector<std::string> labels;
        SettingsReader settings = nullptr;
    };

    /// The registry of every block family, built on first use (safe under concurrent first
    /// use).
    static const BehaviourRegistry& shared();

    /// Adds one behaviour under every name. A name added twice is a programming error: the
    /// program stops.
    void add(std::initializer_list<std::string_view> names, Behaviour behaviour,
             std::initializer_list<std::string_view> labels = {},
             SettingsReader settings = nullptr);
    /// The behaviour of a block type; nullptr when none is registered.
    const Entry* find(std::string_view type) const;
    /// Gives the module its behaviour, its named pins (per label, the first input with it,
    /// else the first parameter, else nullptr) and its settings (0 without a reader).
    void attach(SimModule& module) const;

private:
    std::map<std::string, Entry, std::less<>> m_entries;
};

} // namespace tarvik
