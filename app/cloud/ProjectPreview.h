#pragma once

#include "project/QvnProject.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik {

/// The picture of a cloud project's card: the first shown page drawn as on paper, fitted into
/// 960 × 640 pixels (never enlarged) and encoded as PNG.
namespace ProjectPreview {

/// The largest PNG the service takes.
inline constexpr std::size_t maxBytes = 512'000;

/// The page a preview shows: the first one that is not hidden (by its own HIDDEN "True" or
/// that of the first page with its caption), else the first page; none without pages.
std::optional<QvnPage> chosenPage(QvnProject& project);

/// The PNG of the chosen page; a picture over the limit is drawn again at 0.6 of the scale, at
/// most three times in all. None without pages or when no attempt fits.
std::optional<std::vector<std::uint8_t>> previewPNG(QvnProject& project,
                                                    std::size_t limit = maxBytes);

} // namespace ProjectPreview

} // namespace tarvik
