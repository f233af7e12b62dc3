#pragma once

#include <array>
#include <cstdint>

/// What an add-on library's entry function hands over: the interface id the library was built
/// against, its new add-on object (a tarvik::TarvikAddon*) with the one reference to it, and
/// the function that gives that reference up. A plain C record, so that the entry can be looked
/// up and called by name.
extern "C" {

struct TarvikAddonEntry {
    std::uint8_t interfaceID[16];
    void* object;
    void (*release)(void* object);
};

/// The entry function every add-on library exports under TarvikAddonABI::entrySymbol.
using TarvikAddonCreate = TarvikAddonEntry (*)();
}

namespace tarvik {

/// The constants of the add-on module interface.
struct TarvikAddonABI {
    TarvikAddonABI() = delete;

    static constexpr const char* entrySymbol = "tarvik_addon_create";

    /// Names the interface the program speaks: TarvikAddon, TarvikAddonHost and the entry
    /// record. New bytes with every change of any of them, so that a library built against
    /// another definition is refused instead of calling through a vtable it does not share.
    static constexpr std::array<std::uint8_t, 16> interfaceID{0x3d, 0x38, 0x9d, 0xd4, 0x3f, 0xff,
                                                              0x04, 0x4d, 0xbe, 0x47, 0x73, 0x63,
                                                              0xb1, 0x9e, 0x19, 0x0b};
};

} // namespace tarvik
