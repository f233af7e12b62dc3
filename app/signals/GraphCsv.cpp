/*
 * Turns the recorded samples into delimited text by walking the same key list for the header and
 * for each line, so the columns stand in the caller's key order.
 */
#include "signals/GraphCsv.h"

#include "signals/GraphRecorder.h"
#include "simulator/NumberText.h"

namespace tarvik {

std::string GraphCsv::field(const std::string& name) {
    if (name.find_first_of(";\"\r\n") == std::string::npos) {
        return name;
    }
    std::string quoted = "\"";
    for (const char c : name) {
        // The name a"b comes out as "a""b".
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string GraphCsv::text(const GraphRecorder& recorder, const std::vector<std::string>& keys,
                           const std::map<std::string, std::string>& names) {
    std::string csv = "t";
    for (const std::string& key : keys) {
        const auto name = names.find(key);
        csv += ";" + field(name != names.end() ? name->second : key);
    }
    csv += "\r\n";
    for (const GraphRecorder::Sample& sample : recorder.samples()) {
        csv += NumberText::fixed(sample.t, 3);
        for (const std::string& key : keys) {
            csv += ';';
            // A sample without this key still gets its separator and leaves the field empty, so
            // the values after it stay in their columns.
            if (const auto value = sample.values.find(key); value != sample.values.end()) {
                csv += NumberText::general(value->second);
            }
        }
        csv += "\r\n";
    }
    return csv;
}

} // namespace tarvik
