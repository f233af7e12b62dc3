#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace tarvik {

/// Faceplates: reusable groups of page elements defined once in the document's "faceplates"
/// and placed as instances. Where the elements a page really shows are needed, each instance
/// gives way to its definition's members, with new ids, moved, scaled and parameterised.
namespace OrvaneFaceplates {

/// Told of an instance (its id, the faceplate name) whose definition is missing or has no
/// element array.
using MissingDefinition = std::function<void(const std::string& instance, const std::string& name)>;

/// The elements with every faceplate instance replaced by its members, nested instances to a
/// depth of four; never fails.
nlohmann::json expand(const nlohmann::json& elements, const nlohmann::json& document,
                      const MissingDefinition& missing = {});

/// A JSON number rounded with halves up; 0 for anything else (a Boolean too), for a value that
/// is not finite, and the 64-bit extremes beyond them.
std::int64_t roundedInt(const nlohmann::json* value);

} // namespace OrvaneFaceplates

} // namespace tarvik
