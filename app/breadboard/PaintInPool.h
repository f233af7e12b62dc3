#pragma once

#include <cstddef>
#include <functional>

namespace tarvik {

/// Runs `paint(0)` … `paint(count - 1)`, each once, on the global thread pool's threads, and
/// returns when all are done. The raster engine hands every larger fill to that pool and waits
/// for it unless it already runs on one of its threads, and for the small antialiased shapes of
/// many pictures the handing costs far more than the fill: painted from the pool they fill in
/// place, and side by side. `paint` must touch nothing shared but what it only reads. When no
/// thread of the pool is free, the calling thread paints.
void paintInPool(std::size_t count, const std::function<void(std::size_t)>& paint);

} // namespace tarvik
