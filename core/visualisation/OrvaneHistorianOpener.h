#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tarvik {

/// The per-project historian, built with the visualisation services.
class OrvaneHistorian;

/// Opens the project's historian; none when it cannot be opened, shared by every host of the same
/// project ID. The owner of a host fills it in; an empty opener gives none.
using OrvaneHistorianOpener =
    std::function<std::shared_ptr<OrvaneHistorian>(const std::string& projectID)>;

} // namespace tarvik
