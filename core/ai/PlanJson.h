#pragma once

#include "ai/ProjectPlan.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

/// The JSON coding shared by page and project plans. Readers are strict: required keys, exact
/// types, null counted as absent, unknown keys ignored; each fault throws PlanFormatError naming
/// the key by its path ("blocks[2].id").
namespace PlanJson {

/// The text from the first "{" through the last "}", when the "{" comes first; else all of it.
std::string_view cutObject(std::string_view text);
/// Parses the cut text; malformed JSON names the byte position.
nlohmann::json parse(std::string_view text);
/// Parses the whole text, with the same errors.
nlohmann::json parseWhole(std::string_view text);
/// The compact (or indented) UTF-8 text; empty when the value holds a non-finite number or
/// a text that is not UTF-8.
std::string dump(const nlohmann::json& value, bool pretty);

/// Read access to one object with the path of its members for the messages.
class Reader {
public:
    Reader(const nlohmann::json& value, std::string path);

    const nlohmann::json* member(std::string_view key) const;
    std::string path(std::string_view key) const;

    std::string requiredText(std::string_view key) const;
    std::optional<std::string> optionalText(std::string_view key) const;
    /// The array's elements each read by `read(element, path)`; nothing when absent.
    template <class Read>
    auto optionalList(std::string_view key, const Read& read) const -> std::optional<
        std::vector<decltype(read(std::declval<const nlohmann::json&>(), std::string()))>>;
    template <class Read> auto requiredList(std::string_view key, const Read& read) const {
        if (member(key) == nullptr) {
            missing(key);
        }
        return *optionalList(key, read);
    }

    [[noreturn]] void missing(std::string_view key) const;

private:
    const nlohmann::json& m_value;
    std::string m_path;
};

[[noreturn]] void wrongType(const std::string& path);
std::string text(const nlohmann::json& value, const std::string& path);

template <class Read>
auto Reader::optionalList(std::string_view key, const Read& read) const -> std::optional<
    std::vector<decltype(read(std::declval<const nlohmann::json&>(), std::string()))>> {
    const nlohmann::json* array = member(key);
    if (array == nullptr) {
        return std::nullopt;
    }
    const std::string where = path(key);
    if (!array->is_array()) {
        wrongType(where);
    }
    std::vector<decltype(read(std::declval<const nlohmann::json&>(), std::string()))> items;
    items.reserve(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) {
        items.push_back(read((*array)[i], where + "[" + std::to_string(i) + "]"));
    }
    return items;
}

/// A page plan object; its blocks and wires are required.
ProjectPlan readPlan(const nlohmann::json& value, const std::string& path);
ProjectPlan::Block readBlock(const nlohmann::json& value, const std::string& path);
std::vector<std::string> readWire(const nlohmann::json& value, const std::string& path);
nlohmann::json writeBlock(const ProjectPlan::Block& block);
nlohmann::json writeValue(const PlanValue& value);

} // namespace PlanJson

} // namespace tarvik
