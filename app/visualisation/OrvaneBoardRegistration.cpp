/*
 * Builds a device registration from its parts: the strings and the optional control are moved in,
 * while the signals are copied and the plan stays unchanged.
 */
#include "visualisation/OrvaneBoardRegistration.h"

#include "visualisation/OrvaneBoardPlan.h"

#include <utility>

namespace tarvik {

TarvikIDClient::DeviceRegistration
orvaneBoardRegistration(std::string session, std::string load, const OrvaneBoardPlan& plan,
                        std::optional<TarvikIDClient::DeviceRegistration::Control> control) {
    return {.session = std::move(session),
            .load = std::move(load),
            .signals = plan.signals,
            .control = std::move(control)};
}

} // namespace tarvik
