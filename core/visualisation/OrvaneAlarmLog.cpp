/*
 * Keeps a lasting file of raised alarms and counts them over a span of time. append() reduces the
 * events to short JSON lines and writes them together, and count() reads the whole file again on
 * each call, so no count is held in memory. Both use the file helpers of OrvaneAudit and hold the
 * same mutex only while they touch the file.
 */
#include "visualisation/OrvaneAlarmLog.h"

#include "visualisation/OrvaneAudit.h"

#include <cmath>
#include <map>
#include <string>

namespace tarvik {

namespace {

// A missing member or one that is no text becomes an empty text, so each line written has all four
// members.
std::string textOf(const nlohmann::json& event, const char* key, std::size_t count) {
    const auto found = event.find(key);
    return found != event.end() && found->is_string()
               ? OrvaneAudit::firstCharacters(found->get_ref<const std::string&>(), count)
               : std::string();
}

} // namespace

void OrvaneAlarmLog::append(const std::vector<nlohmann::json>& events) {
    std::string buffer;
    for (const nlohmann::json& event : events) {
        if (!event.is_object()) {
            continue;
        }
        const auto kind = event.find("kind");
        const auto at = event.find("at");
        if (kind == event.end() || *kind != "raised" || at == event.end() || !at->is_number() ||
            !std::isfinite(at->get<double>())) {
            continue;
        }
        const nlohmann::json line = {{"at", *at},
                                     {"id", textOf(event, "id", 200)},
                                     {"level", textOf(event, "level", 32)},
                                     {"text", textOf(event, "text", 500)}};
        try {
            // dump() finishes before the buffer grows, so an event it throws on is left out whole
            // and the others are kept.
            buffer += line.dump() + "\n";
        } catch (const nlohmann::json::exception&) {
        }
    }
    if (buffer.empty()) {
        return;
    }
    const std::lock_guard guard(m_lock);
    OrvaneAudit::appendBytes(m_file, buffer);
}

int OrvaneAlarmLog::count(double fromMs, double toMs) const {
    std::vector<nlohmann::json> lines;
    {
        const std::lock_guard guard(m_lock);
        lines = OrvaneAudit::readObjects(m_file);
    }
    std::map<std::string, double> counted;
    int total = 0;
    for (const nlohmann::json& line : lines) {
        const auto at = line.find("at");
        if (at == line.end() || !at->is_number()) {
            continue;
        }
        const double moment = at->get<double>();
        // The end is exclusive, so adjoining spans do not count an alarm twice. Written negated,
        // the test also rejects all lines when a bound is NaN.
        if (!(moment >= fromMs && moment < toMs)) {
            continue;
        }
        // The lines append() writes have no "kind" and count as raised; this leaves out lines with
        // another kind, such as cleared ones.
        if (const auto kind = line.find("kind");
            kind != line.end() && kind->is_string() && *kind != "raised") {
            continue;
        }
        std::string name;
        if (const auto id = line.find("id"); id != line.end() && id->is_string()) {
            name = id->get<std::string>();
        } else if (const auto text = line.find("text"); text != line.end() && text->is_string()) {
            name = text->get<std::string>();
        }
        if (!name.empty()) {
            // Only counted lines move the remembered moment: of raises at 0, 4000 and 6000 ms the
            // second is skipped, but the third counts, being 6000 ms after the first. The absolute
            // difference allows for lines out of time order. Lines without a name are not compared
            // and all count.
            if (const auto last = counted.find(name);
                last != counted.end() && std::abs(last->second - moment) < repeatMs) {
                continue;
            }
            counted[name] = moment;
        }
        ++total;
    }
    return total;
}

} // namespace tarvik
