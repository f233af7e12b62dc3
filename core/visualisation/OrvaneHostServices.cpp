#include "visualisation/OrvaneHostServices.h"

#include "visualisation/OrvaneHistorian.h"
#include "visualisation/OrvaneReportMessages.h"
#include "visualisation/OrvaneReports.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace tarvik::OrvaneHostServices {

OrvaneHost::Services standard() {
    OrvaneHost::Services services;
    services.historian = &OrvaneHistorian::forProject;
    services.reports = &OrvaneReports::shared;
    services.calls.reportMessage = [](OrvaneHost& host, const std::string& type,
                                      const nlohmann::json& message) {
        const double now =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        return OrvaneReportMessages::answer(host, type, message, now);
    };
    return services;
}

} // namespace tarvik::OrvaneHostServices
