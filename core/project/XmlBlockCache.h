#pragma once

// The large blocks of node memory that read trees give back. Private to core/project.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace tarvik {

/// Keeps the large blocks of the trees freed for the next read to take. glibc gives memory
/// freed at the top of its heap back to the system, and a large tree lies almost wholly in such
/// blocks: without them kept, every later read of a large project would fault all its memory in
/// again. At most `keptBlocks` are kept (enough for a large project's tree); any more are freed.
///
/// Used from any thread: a tree may be freed on any.
class XmlBlockCache {
public:
    /// The size of every block kept.
    static constexpr std::size_t blockSize = 1024 * 1024;
    static constexpr std::size_t keptBlocks = 64;

    /// The process's cache. It is never destroyed, so that a tree may still be freed at exit.
    static XmlBlockCache& shared();

    XmlBlockCache();

    /// A block of blockSize bytes, a kept one when there is one.
    std::unique_ptr<std::byte[]> take();
    /// Takes back a block of blockSize bytes.
    void keep(std::unique_ptr<std::byte[]> block) noexcept;

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
};

} // namespace tarvik
