#pragma once

#include <functional>

namespace tarvik {

class LiveValues;

/// Where the explanation sheet reads present values: the running simulator, else the watched
/// board's values, else none (nullptr). Asked again on every refresh, as the choice changes
/// when a simulation or a watch starts or stops.
using LiveSource = std::function<const LiveValues*()>;

} // namespace tarvik
