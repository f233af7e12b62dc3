#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tarvik {

/// The per-project task scheduler state, built with the visualisation services.
class OrvaneScheduler;

/// Opens the project's task scheduler state, shared by every host of the same project ID. The owner
/// of a host fills it in; an empty opener gives none.
using OrvaneSchedulerOpener =
    std::function<std::shared_ptr<OrvaneScheduler>(const std::string& projectID)>;

} // namespace tarvik
