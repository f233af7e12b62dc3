#pragma once

#include <functional>

namespace tarvik {

class LiveValues;

/// Where the explanation sheet reads present values, nullptr for none. Asked again on every
/// refresh, as the answer changes when a simulation or a watch starts or stops.
using LiveSource = std::function<const LiveValues*()>;

/// The project window's choice: the simulator while one runs (or is paused), else the values
/// of the watched board or LOGO!, else none. Either source may be empty.
LiveSource preferredLiveSource(LiveSource simulator, LiveSource watch);

} // namespace tarvik
