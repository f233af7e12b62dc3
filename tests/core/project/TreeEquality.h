#pragma once

// Deep comparison of two XmlNode trees for tests and fuzz targets (no test framework needed).

#include "project/XmlNode.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::testing {

/// The first difference between two trees, described with the path to it ("QVN_PROJ/PAGES[0]:
/// text"), or none when they are equal: names, attributes in order (repeats included), text
/// presence and value, children in order. Iterative, so deep trees are fine.
inline std::optional<std::string> treeDifference(const XmlNode& expected, const XmlNode& actual) {
    struct Pair {
        const XmlNode* a;
        const XmlNode* b;
        std::string path;
    };
    auto quote = [](const std::string& s) {
        return s.size() > 60
                   ? "\"" + s.substr(0, 60) + "\"… (" + std::to_string(s.size()) + " bytes)"
                   : "\"" + s + "\"";
    };
    auto optionalText = [&](const std::optional<std::string>& t) {
        return t ? quote(*t) : std::string("(absent)");
    };
    std::vector<Pair> work{{&expected, &actual, expected.name}};
    while (!work.empty()) {
        Pair pair = std::move(work.back());
        work.pop_back();
        const XmlNode& a = *pair.a;
        const XmlNode& b = *pair.b;
        if (a.name != b.name) {
            return pair.path + ": name " + quote(a.name) + " vs " + quote(b.name);
        }
        if (a.attributes.size() != b.attributes.size()) {
            return pair.path + ": " + std::to_string(a.attributes.size()) + " vs " +
                   std::to_string(b.attributes.size()) + " attributes";
        }
        for (std::size_t i = 0; i < a.attributes.size(); ++i) {
            if (a.attributes[i] != b.attributes[i]) {
                return pair.path + ": attribute " + std::to_string(i) + " " +
                       a.attributes[i].first + "=" + quote(a.attributes[i].second) + " vs " +
                       b.attributes[i].first + "=" + quote(b.attributes[i].second);
            }
        }
        if (a.text != b.text) {
            return pair.path + ": text " + optionalText(a.text) + " vs " + optionalText(b.text);
        }
        if (a.children.size() != b.children.size()) {
            return pair.path + ": " + std::to_string(a.children.size()) + " vs " +
                   std::to_string(b.children.size()) + " children";
        }
        for (std::size_t i = a.children.size(); i-- > 0;) {
            const XmlNode* ca = a.children[i].get();
            const XmlNode* cb = b.children[i].get();
            if (ca == nullptr || cb == nullptr) {
                if (ca != cb) {
                    return pair.path + ": child " + std::to_string(i) + " is null on one side";
                }
                continue;
            }
            work.push_back({ca, cb, pair.path + "/" + ca->name + "[" + std::to_string(i) + "]"});
        }
    }
    return std::nullopt;
}

inline bool sameTree(const XmlNode& expected, const XmlNode& actual) {
    return !treeDifference(expected, actual).has_value();
}

} // namespace tarvik::testing
