#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarvik {

class GraphRecorder;

/// The recorded graph data as ";"-separated text with CR LF line ends: "t" and a column per
/// key, then a line per sample. Numbers never follow the user's locale.
class GraphCsv {
public:
    /// `names` gives a key's column title; a key without one is titled by itself.
    static std::string text(const GraphRecorder& recorder, const std::vector<std::string>& keys,
                            const std::map<std::string, std::string>& names);
    /// The name as it stands, or quoted with its quotes doubled when it holds ";", a quote, CR
    /// or LF, which would otherwise shift the columns after it.
    static std::string field(const std::string& name);
};

} // namespace tarvik
