#include "catalog/BlockCatalog.h"
#include "catalog/ResourceError.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Any bytes either load as a catalog or raise ResourceError; nothing else may escape, and the
// look-ups must hold up on whatever was read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        tarvik::BlockCatalog catalog = tarvik::BlockCatalog::fromJson(text, "blocks.json");
        for (const tarvik::BlockDef& def : catalog.baseBlocks()) {
            (void)catalog.block(def.guid);
        }
        (void)catalog.groups();
    } catch (const tarvik::ResourceError&) {
    }
    return 0;
}
