#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tarvik {

/// The per-project report generator, built with the visualisation services.
class OrvaneReports;

/// Opens the project's report generator; none when it cannot be opened, shared by every host of the
/// same project ID. The owner of a host fills it in; an empty opener gives none.
using OrvaneReportsOpener =
    std::function<std::shared_ptr<OrvaneReports>(const std::string& projectID)>;

} // namespace tarvik
