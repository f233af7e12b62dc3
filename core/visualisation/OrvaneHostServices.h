#pragma once

#include "visualisation/OrvaneHost.h"

namespace tarvik::OrvaneHostServices {

/// The services of a host in the running program: the project's shared historian, which the
/// pages' logs configure, feed and query, the audit log the owner sets, and the report
/// generator, which answers the report and alarm-event messages at the system clock's moment.
OrvaneHost::Services standard();

} // namespace tarvik::OrvaneHostServices
