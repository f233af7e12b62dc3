/*
 * Turns the JSON of tasks into typed values: a trigger, either a time with weekdays or a change of
 * a key, and a deed, either a write or a report. fromJson needs both halves to be readable, and
 * list drops the elements for which it fails, so one bad task does not cost the others.
 */
#include "visualisation/OrvaneTask.h"

#include "visualisation/OrvaneJson.h"
#include "visualisation/OrvaneReportDef.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace tarvik {

namespace {

using OrvaneJson::numberMember;
using OrvaneJson::textMember;

std::vector<int> weekdays(const nlohmann::json& when) {
    std::vector<int> days;
    const nlohmann::json* list = OrvaneJson::member(when, "days");
    if (list == nullptr || !list->is_array()) {
        return days;
    }
    for (const nlohmann::json& element : *list) {
        const auto day = OrvaneJson::strictNumber(element);
        if (day && std::isfinite(*day)) {
            // Cut to a whole number before the range test, and tested before the cast: 7.9 counts
            // as 7, 0.5 becomes 0 and is dropped, and no value too large for int is cast. Order
            // and repeats are kept.
            const double cut = std::trunc(*day);
            if (cut >= 1 && cut <= 7) {
                days.push_back(static_cast<int>(cut));
            }
        }
    }
    return days;
}

std::optional<OrvaneTask::When> trigger(const nlohmann::json& when) {
    if (const std::string* at = textMember(when, "at")) {
        // An "at" that gives no minutes is not final: "change" is tried next.
        if (const auto minutes = OrvaneReportDef::minutes(*at)) {
            return OrvaneTask::At{*minutes, weekdays(when)};
        }
    }
    const std::string* key = textMember(when, "change");
    if (key == nullptr || key->empty()) {
        return std::nullopt;
    }
    static const std::array<std::string_view, 6> operators{">", "<", ">=", "<=", "==", "!="};
    const std::string* op = textMember(when, "op");
    if (op == nullptr || std::find(operators.begin(), operators.end(), *op) == operators.end()) {
        return OrvaneTask::Change{*key, std::nullopt, std::nullopt};
    }
    // A known operator without a number carries the value 0, whereas a missing or unknown operator
    // above drops the value too and leaves a plain change.
    return OrvaneTask::Change{*key, *op, numberMember(when, "value").value_or(0)};
}

std::optional<OrvaneTask::Do> deed(const nlohmann::json& what) {
    const std::string* key = textMember(what, "write");
    const auto value = numberMember(what, "value");
    // The write comes first when both are given; one without a key or a finite value falls through
    // to the report.
    if (key != nullptr && !key->empty() && value && std::isfinite(*value)) {
        return OrvaneTask::Write{*key, *value};
    }
    const std::string* report = textMember(what, "report");
    if (report != nullptr && !report->empty()) {
        return OrvaneTask::Report{*report};
    }
    return std::nullopt;
}

} // namespace

std::optional<OrvaneTask> OrvaneTask::fromJson(const nlohmann::json& value) {
    const std::string* id = textMember(value, "id");
    const nlohmann::json* when = OrvaneJson::member(value, "when");
    const nlohmann::json* what = OrvaneJson::member(value, "do");
    if (id == nullptr || id->empty() || when == nullptr || !when->is_object() || what == nullptr ||
        !what->is_object()) {
        return std::nullopt;
    }
    auto fires = trigger(*when);
    auto does = deed(*what);
    if (!fires || !does) {
        return std::nullopt;
    }
    const std::string* name = textMember(value, "name");
    return OrvaneTask{*id, name && !name->empty() ? *name : *id, std::move(*fires),
                      std::move(*does)};
}

std::vector<OrvaneTask> OrvaneTask::list(const nlohmann::json& tasks) {
    std::vector<OrvaneTask> result;
    if (!tasks.is_array()) {
        return result;
    }
    for (const nlohmann::json& element : tasks) {
        if (auto task = fromJson(element)) {
            result.push_back(std::move(*task));
        }
    }
    return result;
}

} // namespace tarvik
