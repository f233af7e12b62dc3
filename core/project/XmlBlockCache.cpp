#include "project/XmlBlockCache.h"

#include <utility>

namespace tarvik {

XmlBlockCache& XmlBlockCache::shared() {
    static auto* const cache = new XmlBlockCache;
    return *cache;
}

// Room for every block kept, so that keeping one (while a tree is freed) allocates nothing.
XmlBlockCache::XmlBlockCache() {
    m_blocks.reserve(keptBlocks);
}

std::unique_ptr<std::byte[]> XmlBlockCache::take() {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_blocks.empty()) {
            auto block = std::move(m_blocks.back());
            m_blocks.pop_back();
            return block;
        }
    }
    return std::make_unique_for_overwrite<std::byte[]>(blockSize);
}

void XmlBlockCache::keep(std::unique_ptr<std::byte[]> block) noexcept {
    const std::lock_guard lock(m_mutex);
    if (m_blocks.size() < keptBlocks) {
        m_blocks.push_back(std::move(block));
    }
}

} // namespace tarvik
