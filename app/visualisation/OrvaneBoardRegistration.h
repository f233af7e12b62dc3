#pragma once

// The service's records name a member `signals`, which the window toolkit takes for its own
// keyword: this header and its source stay free of Qt, and come before any Qt header.
#include "service/OrvaneServiceRecords.h"

#include <optional>
#include <string>

namespace tarvik {

struct OrvaneBoardPlan;

/// The registration of a board that publishes the plan's values under the link name.
TarvikIDClient::DeviceRegistration
orvaneBoardRegistration(std::string session, std::string load, const OrvaneBoardPlan& plan,
                        std::optional<TarvikIDClient::DeviceRegistration::Control> control);

} // namespace tarvik
