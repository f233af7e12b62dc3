/*
 * Makes report files, remembers the latest one of each report and lists them for the pages.
 * generate() takes the period, lets the historian feed samples to aggregate() and passes the
 * result to write(), which stores the file, then the entry in state.json, then an audit entry.
 * runDue() compares the "to" moments in that state with the current periods to decide which
 * scheduled reports to make. m_lock guards each use of the state and is not held while a report is
 * computed. Moments come in as seconds; the state, the logs and the historian use milliseconds.
 */
#include "visualisation/OrvaneReports.h"

#include "AtomicFile.h"
#include "FileBytes.h"
#include "visualisation/OrvaneReportPeriod.h"

#include <cairo/cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

namespace tarvik {

namespace {

/// The earliest date a file listing can name, 1 January of the year 1, in milliseconds.
constexpr double noDateMs = -62'135'596'800'000.0;

// A static inside a function is created on first use, so the registry works whatever the order in
// which other static objects are initialised.
std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, std::shared_ptr<OrvaneReports>>& registry() {
    static std::map<std::string, std::shared_ptr<OrvaneReports>> reports;
    return reports;
}

// A row without a value is stored as null, which keeps "nothing recorded" apart from a real 0.
nlohmann::json rowsJson(const std::vector<OrvaneReportResult::Row>& rows) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& row : rows) {
        array.push_back({{"label", row.label},
                         {"agg", OrvaneReportDef::rawValue(row.agg)},
                         {"value", row.value ? nlohmann::json(*row.value) : nlohmann::json()},
                         {"samples", row.samples}});
    }
    return array;
}

} // namespace

OrvaneReports::OrvaneReports(std::filesystem::path directory,
                             std::shared_ptr<OrvaneHistorian> historian,
                             std::shared_ptr<OrvaneAudit> audit,
                             std::shared_ptr<OrvaneAlarmLog> alarms)
    : m_directory(std::move(directory)), m_historian(std::move(historian)),
      m_audit(std::move(audit)), m_alarms(std::move(alarms)) {}

// Each project has one shared instance, so all who get it here use the same m_lock for its
// state.json. The registry lock is held during creation as well, otherwise two first callers could
// each build one. Entries are not removed, so an instance lives as long as the registry.
std::shared_ptr<OrvaneReports> OrvaneReports::shared(const std::string& projectID) {
    const std::lock_guard guard(registryLock());
    auto& reports = registry();
    if (const auto found = reports.find(projectID); found != reports.end()) {
        return found->second;
    }
    const std::filesystem::path folder = OrvaneHistorian::directory(projectID);
    auto created = std::make_shared<OrvaneReports>(
        folder / "reports", OrvaneHistorian::forProject(projectID),
        std::make_shared<OrvaneAudit>(projectID),
        std::make_shared<OrvaneAlarmLog>(folder / "alarms.jsonl"));
    reports.emplace(projectID, created);
    return created;
}

// Computes the report for the period that period() gives at now and writes it. The historian,
// audit and alarm log may each be null; the report is still made, with zero for what they would
// have counted.
std::optional<std::filesystem::path> OrvaneReports::generate(const OrvaneReportDef& def,
                                                             double now,
                                                             const std::string& user) {
    const auto [from, to] = OrvaneReportPeriod::period(def, now, m_zoneID);
    const double fromMs = from * 1000;
    const double toMs = to * 1000;
    OrvaneReportResult result;
    result.def = def;
    result.from = from;
    result.to = to;
    result.created = now;
    // Rows that summarise one key in several ways read its samples once, and each key's
    // samples are kept only while its rows are computed, so a report holds no more than it
    // must.
    std::map<std::string, std::vector<std::size_t>> rowsOf;
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < def.items.size(); ++i) {
        keys.push_back(def.items[i].key);
        // Maps each key to the rows it fills. Items T1 average, P2 last, T1 maximum give T1 rows 0
        // and 2 and P2 row 1, so the rows keep the order of the definition.
        rowsOf[def.items[i].key].push_back(i);
    }
    // The rows get their final number before any thread writes to them; growing the vector later
    // would move rows that other threads are filling.
    result.rows.resize(def.items.size());
    // Runs on the historian's reading threads, each for keys of its own: every row is written
    // by one of them alone.
    const auto summarise = [&](const std::string& key, const OrvaneHistorian::Samples& samples) {
        std::optional<double> previous;
        // The sample before the period carries the value that was in force when it began.
        if (samples.earlier) {
            previous = samples.earlier->v;
        }
        // at() only reads the map. The subscript operator could insert a key, which must not
        // happen while several threads use it.
        for (const std::size_t i : rowsOf.at(key)) {
            const OrvaneReportDef::Item& item = def.items[i];
            result.rows[i] = OrvaneReportResult::Row{
                item.label.value_or(item.key), item.agg,
                aggregate(item.agg, previous, samples.samples, fromMs, toMs),
                static_cast<int>(samples.samples.size())};
        }
    };
    if (m_historian) {
        m_historian->eachSamples(keys, fromMs, toMs, summarise);
    } else {
        // Without a historian each key is summarised from no samples: sums and counts become 0 and
        // the other functions give no value.
        for (const auto& entry : rowsOf) {
            summarise(entry.first, {});
        }
    }
    result.alarms = m_alarms ? m_alarms->count(fromMs, toMs) : 0;
    // The limit is set to the maximum so that the count covers the whole period.
    result.auditEntries =
        m_audit ? static_cast<int>(
                      m_audit->entries(std::numeric_limits<std::size_t>::max(), fromMs, toMs)
                          .size())
                : 0;
    return write(result, user);
}

// Returns the path of the file actually written, or none if nothing could be written. The state
// and the audit are touched only after the file exists, so neither names a report that failed.
std::optional<std::filesystem::path> OrvaneReports::write(const OrvaneReportResult& result,
                                                          const std::string& user) {
    std::error_code ignored;
    std::filesystem::create_directories(m_directory, ignored);
    std::optional<std::string> name;
    if (result.def.format == OrvaneReportDef::Format::Pdf) {
        std::string pdf = result.fileName("pdf", m_zoneID);
        if (result.writePDF(m_directory / pdf, m_zoneID)) {
            name = std::move(pdf);
        }
    }
    // Reached for the CSV format and also when the PDF failed, so a PDF report can end as a .csv
    // file. The name kept in the state is that of the real file.
    if (!name) {
        std::string csv = result.fileName("csv", m_zoneID);
        // The three bytes in front are the UTF-8 byte order mark, by which spreadsheet programs
        // recognise the encoding of the Czech letters.
        if (AtomicFile::write(m_directory / csv, "\xEF\xBB\xBF" + result.csvText(m_zoneID))) {
            return std::nullopt;
        }
        name = std::move(csv);
    }
    {
        const std::lock_guard guard(m_lock);
        // The state is read afresh under the lock, so entries of other reports changed in the
        // meantime are kept.
        nlohmann::json state = loadStateLocked();
        // The entry replaces the earlier one for this id. Its "to" is the value runDue() compares,
        // so a scheduled report made by hand also counts as done for that period.
        state[result.def.id] = {{"from", result.from * 1000},   {"to", result.to * 1000},
                                {"file", *name},                {"at", result.created * 1000},
                                {"alarms", result.alarms},      {"audit", result.auditEntries},
                                {"rows", rowsJson(result.rows)}};
        saveState(state);
    }
    if (m_audit) {
        m_audit->append({{"at", result.created * 1000},
                         {"user", user},
                         {"action", "report_vytvoren"},
                         {"key", result.def.id},
                         {"to", *name}});
    }
    return m_directory / *name;
}

// Makes each scheduled report whose period has ended since the last recorded one. After a long
// pause only the latest period is made, not each one missed. Returns the files that were written.
std::vector<std::filesystem::path> OrvaneReports::runDue(const std::vector<OrvaneReportDef>& defs,
                                                         double now) {
    // The pointers refer to the caller's definitions, which stay in place for the whole call.
    std::vector<const OrvaneReportDef*> due;
    {
        const std::lock_guard guard(m_lock);
        nlohmann::json state = loadStateLocked();
        bool changed = false;
        for (const OrvaneReportDef& def : defs) {
            if (def.schedule == OrvaneReportDef::Schedule::Manual) {
                continue;
            }
            const double toMs = OrvaneReportPeriod::period(def, now, m_zoneID).second * 1000;
            // For an unknown id the subscript inserts null, which is not an object and so leads to
            // the branch for a report first seen.
            nlohmann::json& entry = state[def.id];
            if (entry.is_object() && entry.contains("to") && entry["to"].is_number()) {
                // With a daily 06:00, a call at 06:01 finds today's 06:00 later than yesterday's
                // and the report is due. At 06:02 both are equal and nothing happens.
                if (toMs > entry["to"].get<double>()) {
                    // The new end is saved before the report is made, so a second call in the
                    // meantime does not find the same period due again.
                    entry["to"] = toMs;
                    due.push_back(&def);
                    changed = true;
                }
            } else {
                // A report first seen counts the period that has just ended as done.
                entry = {{"to", toMs}};
                changed = true;
            }
        }
        if (changed) {
            saveState(state);
        }
    }
    // The reports are made after the lock is released, because write() takes m_lock itself.
    std::vector<std::filesystem::path> written;
    for (const OrvaneReportDef* def : due) {
        if (auto file = generate(*def, now, "Plánovač")) {
            written.push_back(std::move(*file));
        }
    }
    return written;
}

// The caller holds m_lock. A state file that cannot be read or parsed gives an empty object, and
// runDue() then treats its reports as first seen.
nlohmann::json OrvaneReports::loadStateLocked() const {
    std::string bytes;
    if (FileBytes::read(m_directory / "state.json", bytes)) {
        return nlohmann::json::object();
    }
    // With exceptions switched off, broken JSON yields a discarded value, which is not an object
    // and so fails the check below.
    nlohmann::json state = nlohmann::json::parse(bytes, nullptr, false);
    return state.is_object() ? state : nlohmann::json::object();
}

// The folder is created here too, since runDue() may save the state before any report has been
// written.
void OrvaneReports::saveState(const nlohmann::json& state) {
    std::error_code ignored;
    std::filesystem::create_directories(m_directory, ignored);
    (void)AtomicFile::write(m_directory / "state.json", jsonText(state));
}

// Lists the .csv and .pdf files of the folder, newest first; state.json is left out by its
// extension. Errors go to an error code, so a missing folder gives an empty list instead of an
// exception.
nlohmann::json OrvaneReports::files() const {
    std::vector<nlohmann::json> found;
    std::error_code error;
    std::filesystem::directory_iterator entries(m_directory, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::path& path = entries->path();
        std::string extension = path.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension != ".csv" && extension != ".pdf") {
            continue;
        }
        struct stat status {};
        // A file whose details cannot be read is still listed, with size 0 and the earliest date,
        // which puts it at the end. Known entries that are not regular files, such as a folder
        // named "x.csv", are skipped.
        const bool known = ::stat(path.c_str(), &status) == 0;
        if (known && !S_ISREG(status.st_mode)) {
            continue;
        }
        // Seconds and nanoseconds are joined into milliseconds: 1 s and 250,000,000 ns give 1250.
        const double at = known ? static_cast<double>(status.st_mtim.tv_sec) * 1000 +
                                      static_cast<double>(status.st_mtim.tv_nsec / 1'000'000)
                                : noDateMs;
        found.push_back({{"file", path.filename().string()},
                         {"at", at},
                         {"size", known ? static_cast<std::int64_t>(status.st_size) : 0}});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a["at"].template get<double>() > b["at"].template get<double>();
    });
    return found;
}

std::optional<std::filesystem::path> OrvaneReports::fileURL(std::string_view name) const {
    // The name comes from a page and must stay one plain entry of the report folder, so
    // separators, a zero byte and a leading dot, and with it "..", are refused. The length 3 is
    // given because the set itself contains a zero byte, at which a plain literal would end.
    if (name.empty() || name.front() == '.' ||
        name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
        return std::nullopt;
    }
    std::filesystem::path file = m_directory / std::string(name);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    return file;
}

// Builds the "reports" message from the folder and the state. The members of extra are added last
// and replace members of the same name; an extra that is not an object adds nothing.
nlohmann::json OrvaneReports::listMessage(const nlohmann::json& id,
                                          const nlohmann::json& extra) const {
    nlohmann::json state;
    {
        const std::lock_guard guard(m_lock);
        state = loadStateLocked();
    }
    nlohmann::json last = nlohmann::json::object();
    for (const auto& [report, value] : state.items()) {
        // Entries that runDue() made for a report first seen hold only "to". They have no file to
        // show and are left out.
        if (value.is_object() && value.contains("file")) {
            last[report] = value;
        }
    }
    nlohmann::json message = {{"t", "reports"}, {"id", id}, {"files", files()}, {"last", last}};
    if (extra.is_object()) {
        for (const auto& [key, value] : extra.items()) {
            message[key] = value;
        }
    }
    return message;
}

// Summarises one key over the period, with times in milliseconds. The previous value holds until
// the first sample. For a period 0 to 10, a previous value of 2 and one sample of 5 at 4, the
// results are minimum 2, maximum 5, last 5, sum 5, count 1 and average 3.8.
std::optional<double> OrvaneReports::aggregate(OrvaneReportDef::Agg agg,
                                               std::optional<double> previous,
                                               const std::vector<OrvaneHistorian::Sample>& samples,
                                               double from, double to) {
    using Agg = OrvaneReportDef::Agg;
    std::vector<double> values;
    // A first sample exactly at the start replaces the previous value, which then held for no part
    // of the period and must not affect the minimum or maximum.
    if (previous && (samples.empty() || samples.front().t > from)) {
        values.push_back(*previous);
    }
    for (const auto& sample : samples) {
        values.push_back(sample.v);
    }
    switch (agg) {
    case Agg::Min:
    case Agg::Max:
        if (values.empty()) {
            return std::nullopt;
        }
        return agg == Agg::Min ? *std::min_element(values.begin(), values.end())
                               : *std::max_element(values.begin(), values.end());
    case Agg::Last:
        if (!samples.empty()) {
            return samples.back().v;
        }
        return previous;
    // Sum and count use only samples inside the period, so without samples they are 0 rather than
    // none.
    case Agg::Sum: {
        double sum = 0;
        for (const auto& sample : samples) {
            sum += sample.v;
        }
        return sum;
    }
    case Agg::Count:
        return static_cast<double>(samples.size());
    case Agg::Avg:
        break;
    }
    // The average weights each value by how long it held. In the example above 2 holds for 4 and 5
    // for 6, so (8 + 30) / 10 = 3.8. Without a previous value the span starts at the first sample
    // instead of at from.
    std::vector<OrvaneHistorian::Sample> points;
    if (previous) {
        points.push_back({from, *previous});
    }
    points.insert(points.end(), samples.begin(), samples.end());
    if (points.empty()) {
        return std::nullopt;
    }
    const double span = to - points.front().t;
    // A single sample at the very end leaves no span to divide by, so the latest value is the
    // answer.
    if (!(span > 0)) {
        return points.back().v;
    }
    double weighted = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double next = i + 1 < points.size() ? points[i + 1].t : to;
        // The last value holds until the end of the period. A negative duration counts as zero, so
        // samples out of order cannot subtract from the sum.
        weighted += points[i].v * std::max(0.0, next - points[i].t);
    }
    return weighted / span;
}

std::string OrvaneReports::formatValue(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) {
        return "–";
    }
    // Not printf: the program runs in a locale whose decimal separator is a comma.
    char buffer[400];
    // The largest double has 309 digits before the point; with a sign, the point and three
    // decimals that is 314 characters, so the buffer is always large enough.
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, *value, std::chars_format::fixed, 3);
    std::string text(buffer, written.ptr);
    // Zeros are removed only behind a decimal point: "12.500" becomes "12.5", and "100.000" stops
    // at "100." and then loses the point.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') {
            text.pop_back();
        }
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    // A small negative value such as -0.0004 is rounded to "-0.000" and trimmed to "-0", so its
    // sign is dropped.
    if (text == "-0") {
        text = "0";
    }
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string OrvaneReports::czechDate(double moment, const std::string& zoneID) {
    return OrvaneReportPeriod::formatMoment(moment, "dd.MM.yyyy HH:mm", "cs_CZ", zoneID);
}

// Quotes a field only if it contains a separator, a quote or a line feed, and doubles the quotes
// inside: a"b;c becomes "a""b;c".
std::string OrvaneReports::csvField(std::string_view text) {
    if (text.find_first_of(";\"\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string OrvaneReports::jsonText(const nlohmann::json& object) {
    try {
        // Writes compact JSON on one line. Invalid UTF-8, which may come from file names, is
        // replaced by the substitute character; the default handling would throw.
        return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const nlohmann::json::exception&) {
        return "{}";
    }
}

void OrvaneReports::drawTableHeader(cairo_t* context, const std::array<double, 4>& columns,
                                    double& y) {
    // Must equal the page height in OrvaneReportResult.cpp, otherwise the header and the rows
    // would no longer line up.
    constexpr double pageHeight = 842;
    const char* titles[] = {"Proměnná", "Funkce", "Hodnota", "Vzorků"};
    cairo_select_font_face(context, "Helvetica", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(context, 10);
    cairo_set_source_rgb(context, 0, 0, 0);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        cairo_move_to(context, columns[i], pageHeight - y);
        cairo_show_text(context, titles[i]);
    }
    cairo_set_source_rgb(context, 0.5, 0.5, 0.5);
    cairo_set_line_width(context, 1);
    cairo_move_to(context, 50, pageHeight - (y - 5));
    cairo_line_to(context, 545, pageHeight - (y - 5));
    cairo_stroke(context);
    // Black is restored so that the grey of the line does not carry over to later drawing on this
    // context.
    cairo_set_source_rgb(context, 0, 0, 0);
    y -= 20;
}

} // namespace tarvik
