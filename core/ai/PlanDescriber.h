#pragma once

#include "ai/ProjectPlan.h"
#include "ai/ProjectPlanSet.h"

#include <optional>
#include <string>

namespace tarvik {

class BlockCatalog;
class QvnProject;

/// Describes the blocks and wires of a page as a page plan in the notation the builder reads
/// back: block names as ids, catalog types, thread names, values that differ from the defaults,
/// plan attributes, inverted inputs and wires by pin labels. Changes nothing.
namespace PlanDescriber {

/// The page of that caption, or every ordinary page without one; macro calls are left out.
ProjectPlan describe(const std::optional<std::string>& page, QvnProject& project,
                     const BlockCatalog& catalog);

/// The whole project as a plan set: every macro with its interface, every ordinary page, with
/// block ids unique across the project and a macro's interface blocks as "in", "par", "out".
ProjectPlanSet describeProject(QvnProject& project, const BlockCatalog& catalog);

/// A pin value as a finite number when all of it reads as one (decimal or "0x" hexadecimal,
/// POSIX form); none for anything else, "nan" and "inf" included, which stay text so that the
/// plan can still be written as JSON.
std::optional<double> finiteNumber(std::string_view text);

} // namespace PlanDescriber

} // namespace tarvik
