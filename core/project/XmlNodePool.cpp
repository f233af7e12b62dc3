#include "project/XmlNodePool.h"

#include "project/XmlBlockCache.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tarvik {

// The blocks and how many nodes still hold them. While the pool is open the count also holds a
// large reserve, so that the reader can count the nodes it makes without an atomic operation
// each, and no node freed meanwhile (on a failed read) can bring the count to zero; closing
// the pool gives back the reserve less the nodes made.
class XmlNodePool::Arena {
public:
    static constexpr std::size_t reserve = std::numeric_limits<std::size_t>::max() / 2;

    // Memory for a node, which holds the blocks until it is freed.
    void* allocate(std::size_t bytes) {
        ++m_made;
        return place(bytes);
    }

    // Memory a node's list keeps until the node is freed; it holds nothing itself.
    void* place(std::size_t bytes) {
        bytes = (bytes + alignment - 1) / alignment * alignment;
        if (static_cast<std::size_t>(m_end - m_next) < bytes) {
            grow(bytes);
        }
        void* where = m_next;
        m_next += bytes;
        return where;
    }

    ~Arena() {
        for (auto& block : m_blocks) {
            if (block.size == largestBlock) {
                XmlBlockCache::shared().keep(std::move(block.memory));
            }
        }
    }

    void close() { release(reserve - m_made); }

    void release(std::size_t holds) {
        if (m_holds.fetch_sub(holds, std::memory_order_acq_rel) == holds) {
            delete this;
        }
    }

private:
    static constexpr std::size_t alignment = alignof(std::max_align_t);
    // A small document (a clipboard text) takes a small block; a large project takes few.
    static constexpr std::size_t firstBlock = 4 * 1024;
    // A large project's blocks are taken from those freed trees gave back, and given back.
    static constexpr std::size_t largestBlock = XmlBlockCache::blockSize;

    struct Block {
        std::unique_ptr<std::byte[]> memory;
        std::size_t size;
    };

    void grow(std::size_t bytes) {
        const std::size_t size = std::max(bytes, m_nextBlock);
        m_blocks.push_back({size == largestBlock
                                ? XmlBlockCache::shared().take()
                                : std::make_unique_for_overwrite<std::byte[]>(size),
                            size});
        m_next = m_blocks.back().memory.get();
        m_end = m_next + size;
        m_nextBlock = std::min(m_nextBlock * 2, largestBlock);
    }

    std::atomic<std::size_t> m_holds{reserve};
    std::size_t m_made = 0;
    std::vector<Block> m_blocks;
    std::byte* m_next = nullptr;
    std::byte* m_end = nullptr;
    std::size_t m_nextBlock = firstBlock;
};

namespace {

// What the shared pointers of the pool's nodes allocate their node (with its share counts)
// through; freeing it gives back the node's hold on the blocks.
template <typename T> class ArenaAllocator {
public:
    using value_type = T;

    explicit ArenaAllocator(XmlNodePool::Arena* arena) : m_arena(arena) {}
    template <typename U> ArenaAllocator(const ArenaAllocator<U>& other) : m_arena(other.arena()) {}

    T* allocate(std::size_t n) { return static_cast<T*>(m_arena->allocate(n * sizeof(T))); }
    void deallocate(T*, std::size_t) { m_arena->release(1); }

    XmlNodePool::Arena* arena() const { return m_arena; }
    template <typename U> bool operator==(const ArenaAllocator<U>& other) const {
        return m_arena == other.arena();
    }

private:
    XmlNodePool::Arena* m_arena;
};

} // namespace

XmlNodePool::XmlNodePool() : m_arena(new Arena) {}

XmlNodePool::~XmlNodePool() {
    m_arena->close();
}

XmlNodePtr XmlNodePool::make(std::string_view name) {
    // Every member of a node sets itself up: value-initializing it would clear all of it first,
    // a store loop for every node of a large document.
    auto node = std::allocate_shared_for_overwrite<XmlNode>(ArenaAllocator<XmlNode>(m_arena));
    // Appending to the empty name copies it once; the constructor would copy it at every step.
    node->name.append(name);
    return node;
}

void* XmlNodePool::allocateSlice(std::size_t bytes) {
    return m_arena->place(bytes);
}

} // namespace tarvik
