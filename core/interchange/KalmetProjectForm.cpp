// The root of the exported Kalmet project: the project form with its page control and one tab
// sheet per visualisation page, the driver and the logger, and the project-level report lines.
#include "interchange/OrvaneKalmetBuilder.h"

#include "interchange/KalmetJson.h"
#include "visualisation/OrvaneJson.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tarvik::OrvaneKalmetExport {

namespace {

using Json = nlohmann::json;
using KalmetJson::textAt;

const auto member = OrvaneJson::member;
const auto ident = DfmValue::ident;

// A missing designSize, a missing key and a value that isn't an integer all end in the fallback,
// which passes through the same clamp.
std::int64_t designMeasure(const Json& document, std::string_view key, std::int64_t fallback) {
    const Json* size = member(document, "designSize");
    const Json* value = size ? member(*size, key) : nullptr;
    // A size taken from an imported project may be any 64-bit number.
    return KalmetJson::clampedToInt32(value ? OrvaneJson::integer(*value).value_or(fallback)
                                            : fallback);
}

// Keeps the order of the lines: the first copy of a text enters the set and stays, later copies
// are dropped. Repeats are normal, for example when several rows of one table name signals the
// program doesn't use.
void keepFirstOccurrences(std::vector<std::string>& lines) {
    std::unordered_set<std::string> seen;
    std::erase_if(lines, [&seen](const std::string& line) { return !seen.insert(line).second; });
}

} // namespace

// Builds the object tree and fills the builder's shared state in the order the pages need: style
// and recipes, then parentIndex, then the pages one by one. What the pages leave behind, such as
// sawAudit and their report lines, is used after that. Nothing here clears parentIndex, sawAudit
// or the report, so a second call on the same builder would add to the first.
DfmObject::Ptr Builder::projectForm(const Json& document, const XmlNode& communication) {
    const std::int64_t width = designMeasure(document, "width", 1280);
    const std::int64_t height = designMeasure(document, "height", 800);
    isa = textAt(document, "style") == "isa101";
    recipes = KalmetJson::objectsIn(member(document, "recipes"));

    const Json* usersValue = member(document, "users");
    const Json users = usersValue && usersValue->is_object() ? *usersValue : Json::object();
    // The type is tested before get<bool>(), which throws on anything but a boolean. A text "true"
    // or the number 1 therefore doesn't count as enabled.
    if (const Json* enabled = member(users, "enabled");
        enabled && enabled->is_boolean() && enabled->get<bool>()) {
        report.lines.push_back("Uživatelé a práva se do Kalmeta nepřenášejí.");
    }
    // One line per recipe of the document, whether or not a page shows it. Records that aren't an
    // array count as 0.
    for (const Json& recipe : recipes) {
        const Json* records = member(recipe, "records");
        const std::size_t count = records && records->is_array() ? records->size() : 0;
        report.lines.push_back("Receptura „" + textAt(recipe, "name").value_or("") +
                               "“: ve Kalmetu ji u pohledu receptur zastoupí sestava signálů "
                               "(Uložit/Načíst sestavu); záznamy (" +
                               std::to_string(count) +
                               ") a potvrzení přenosu Kalmet nemá, ulož je ve Kalmetu znovu.");
    }

    auto project = std::make_shared<DfmObject>(
        "Prj", "TKalmetProject",
        DfmProperties{{"Align", ident("alClient")},
                      {"AutoScroll", ident("True")},
                      {"ProgramVersion", DfmValue::string("V1.4.1.559")},
                      {"ProjectWidth", DfmValue::integer(width)},
                      {"ProjectHeight", DfmValue::integer(height)}});
    auto pageControl =
        std::make_shared<DfmObject>("KalmetPages", "TVizPageControl",
                                    DfmProperties{{"Left", DfmValue::integer(0)},
                                                  {"Top", DfmValue::integer(0)},
                                                  {"Width", DfmValue::integer(width)},
                                                  {"Height", DfmValue::integer(height)},
                                                  {"Align", ident("alClient")},
                                                  {"TabOrder", DfmValue::integer(0)}});

    const std::vector<Json> pages = KalmetJson::objectsIn(member(document, "pages"));
    std::vector<std::string> pageIDs;
    std::unordered_map<std::string, int> firstWithId;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // A page without an id still gets an entry, because positions in pageIDs must match those
        // in pages.
        pageIDs.push_back(textAt(pages[i], "id").value_or(""));
        // try_emplace keeps the first page of an id, which agrees with the search in
        // pageComponents, so a doubled id means the same page in both.
        firstWithId.try_emplace(pageIDs.back(), static_cast<int>(i));
    }
    // Needs a loop of its own, as a parent may come later in the list than its child. An unknown
    // parent, or a page naming itself, leaves the page without one.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (const auto parent = textAt(pages[i], "parent")) {
            const auto found = firstWithId.find(*parent);
            if (found != firstWithId.end() && found->second != static_cast<int>(i)) {
                parentIndex[static_cast<int>(i)] = found->second;
            }
        }
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Has to be set before the elements are converted, since "@up" and "@back" look up the
        // parent through it.
        currentPage = static_cast<int>(i);
        // The same count from 1 as the Tag of the page buttons: the page at index 2 becomes
        // KalmetPage3 and is reached by Tag 3. A page without elements therefore still gets its
        // sheet.
        const std::string number = std::to_string(i + 1);
        auto sheet = std::make_shared<DfmObject>(
            "KalmetPage" + number, "TVizTabSheet",
            DfmProperties{{"Caption",
                           DfmValue::string(textAt(pages[i], "name").value_or("List " + number))}});
        for (const Json& element : KalmetJson::objectsIn(member(pages[i], "elements"))) {
            for (DfmObject::Ptr& component : pageComponents(element, pageIDs)) {
                sheet->children.push_back(std::move(component));
            }
        }
        pageControl->children.push_back(std::move(sheet));
    }
    // ActivePage names the first sheet. Without pages it is left out, as there is no front() to
    // ask.
    if (!pageControl->children.empty()) {
        pageControl->properties["ActivePage"] = ident(pageControl->children.front()->name);
    }
    if (isa) {
        project->properties["Color"] = *colorValue("#c9ccd0");
        project->properties["ParentColor"] = ident("False");
    }

    project->children.push_back(std::move(pageControl));
    project->children.push_back(driverObject(communication));
    const Json* logging = member(document, "logging");
    // The logger gets a null pointer when the settings aren't an object, while logs and alarms
    // arrive as arrays, empty when the document has none.
    project->children.push_back(
        loggerObject(logging && logging->is_object() ? logging : nullptr,
                     Json(KalmetJson::objectsIn(member(document, "logs"))),
                     Json(KalmetJson::objectsIn(member(document, "alarms")))));
    if (sawAudit || member(users, "rights") != nullptr) {
        report.lines.push_back("Auditní záznam (kdo co změnil) se do Kalmeta nepřenáší; Kalmet "
                               "zapisuje do událostí jen vybrané akce (Prj.LoggedActions).");
    }
    // Has to stay after the last line is added, or later repeats would remain.
    keepFirstOccurrences(report.lines);
    return project;
}

} // namespace tarvik::OrvaneKalmetExport
