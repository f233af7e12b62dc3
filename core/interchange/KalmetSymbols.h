#pragma once

#include "interchange/WmfPicture.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace tarvik::OrvaneKalmetExport {

/// A built-in technological symbol (tank, pump, valve, pipe, line ...) of an element of that
/// size drawn as a fixed, stateless picture in the element's own pixels; the picture is
/// enlarged by the margin on every side, which only "line" and "arrow" draw into. None for a
/// kind that is no symbol.
std::optional<WmfPicture> symbolPicture(std::string_view kind, int width, int height,
                                        const nlohmann::json& props, double margin);

} // namespace tarvik::OrvaneKalmetExport
