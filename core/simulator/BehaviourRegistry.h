#pragma once

#include "simulator/CompiledBlock.h"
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
///
/// A behaviour that reads only its pins and its own memory and writes only its outputs may come
/// with kernels, its compiled forms (addCompilable and addStateful in CompiledPins.h give all
/// from one body): the simulator runs them wherever every input and named pin of the block is a
/// constant or a linked wire.
class BehaviourRegistry {
public:
    /// Packs what a behaviour needs from the block's element into the module's settings word.
    using SettingsReader = std::uint32_t (*)(const SimModule&);

    /// One registered behaviour with the labels it reads by name.
    struct Entry {
        Behaviour behaviour = nullptr;
        std::vector<std::string> labels;
        SettingsReader settings = nullptr;
        Kernels kernels;
    };

    /// The registry of every block family, built on first use (safe under concurrent first
    /// use).
    static const BehaviourRegistry& shared();

    /// Adds one behaviour under every name. A name added twice is a programming error: the
    /// program stops.
    void add(std::initializer_list<std::string_view> names, Behaviour behaviour,
             std::initializer_list<std::string_view> labels = {},
             SettingsReader settings = nullptr);
    /// Adds a behaviour with its compiled forms under every name.
    void add(std::initializer_list<std::string_view> names, Behaviour behaviour, Kernels kernels);
    /// Adds a behaviour with its labels, settings reader and compiled forms under every name.
    void add(std::initializer_list<std::string_view> names, const Entry& entry);
    /// The behaviour of a block type; nullptr when none is registered.
    const Entry* find(std::string_view type) const;
    /// Gives the module its behaviour and kernels, its named pins (per label, the first input
    /// with it, else the first parameter, else nullptr) and its settings (0 without a reader).
    void attach(SimModule& module) const;
    /// A copy whose behaviours have lost their kernels, so that every block runs through its
    /// behaviour: the reference the compiled forms are held to.
    BehaviourRegistry withoutKernels() const;

private:
    std::map<std::string, Entry, std::less<>> m_entries;
};

} // namespace tarvik
