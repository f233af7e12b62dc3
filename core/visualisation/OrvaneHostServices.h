#pragma once

#include "visualisation/OrvaneHost.h"

namespace tarvik::OrvaneHostServices {

/// The services of a host in the running program: the project's shared historian and report
/// generator, and the report and alarm-event messages answered by that generator at the
/// system clock's moment.
OrvaneHost::Services standard();

} // namespace tarvik::OrvaneHostServices
