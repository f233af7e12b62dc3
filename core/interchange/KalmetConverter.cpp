/*
 * Walks the object tree of a form depth first and builds the visualisation document from it:
 * sheets of page controls become pages, loggers feed the list of logged signals, and other objects
 * become elements, are reported or are passed over. Pages and elements travel down the recursion
 * as arrays filled in place, while the report, the logged signals and the settings gather in
 * members that convert reads once the walk is over. Each step also advances a progress count, and
 * a callback that refuses to go on ends the walk through an exception caught in convert.
 */
#include "interchange/KalmetConverter.h"

#include "interchange/KalmetValues.h"

namespace tarvik::KalmetImporter {

namespace {

// A text shorter than the prefix is safe to pass, since substr stops at its end and the comparison
// then fails.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool isLeftOut(const std::string& className) {
    return className == "TVizualDriverQbNet" || className == "TImageList" ||
           className == "TVizImageList" || className == "TVizData" ||
           startsWith(className, "TVizualDriver");
}

// This matters only for converted objects: an object that could not be converted has its children
// walked whatever its class.
bool isContainer(const std::string& className) {
    return className == "TGroupBox" || className == "TPanel" || className == "TBevel";
}

// The number follows the pages already in the array, so the page must be added after the call: an
// empty array gives "p1", one with two pages "p3".
std::string pageID(const nlohmann::json& pages) {
    return "p" + std::to_string(pages.size() + 1);
}

// An object with a list of three items and a collection of two counts 1 + 3 + 2 = 6.
std::size_t ownWork(const DfmObject& object) {
    std::size_t work = 1;
    for (const auto& entry : object.properties) {
        if (const auto* list = entry.second.as<DfmValue::List>()) {
            work += list->size();
        } else if (const auto* collection = entry.second.as<DfmValue::Collection>()) {
            work += collection->size();
        }
    }
    return work;
}

// A page of the document, its elements moved in.
nlohmann::json page(const nlohmann::json& pages, std::string name, nlohmann::json elements) {
    nlohmann::json out = nlohmann::json::object();
    out["id"] = pageID(pages);
    out["name"] = std::move(name);
    out["elements"] = std::move(elements);
    return out;
}

} // namespace

nlohmann::json bindingJson(const OrvaneBinding& binding) {
    return {{"module", binding.moduleID}, {"pin", binding.pin}};
}

Converter::Converter(const std::vector<KalmetSignal>& table,
                     std::map<std::int64_t, OrvaneBinding> map, Progress progress, std::size_t work)
    : m_signals(table), m_map(std::move(map)), m_progress(std::move(progress)), m_work(work) {
    // emplace leaves an existing key alone, so of several signals with the same identifier the
    // first in the table wins. The table itself is held by reference and must outlive the
    // converter.
    for (std::size_t i = 0; i < table.size(); ++i) {
        m_firstSignal.emplace(table[i].id, i);
    }
}

// The root is not counted, just as convert starts the walk at its children.
std::size_t Converter::work(const DfmObject& root) {
    std::size_t work = 0;
    for (const auto& child : root.children) {
        work += ownWork(*child) + Converter::work(*child);
    }
    return work;
}

std::optional<nlohmann::json> Converter::convert(const DfmObject& root) {
    nlohmann::json pages = nlohmann::json::array();
    nlohmann::json elements = nlohmann::json::array();
    try {
        walkChildren(root, pages, elements, 0, 0);
    } catch (const Stopped&) {
        return std::nullopt;
    }
    // Elements outside any sheet get a page of their own in front of the others. The page is also
    // made when nothing was found, so a document has at least one page.
    if (!elements.empty() || pages.empty()) {
        pages.insert(pages.begin(), page(pages, "Stránka 1", std::move(elements)));
    }
    nlohmann::json document = nlohmann::json::object();
    document["version"] = 1;
    document["designSize"] = {{"width", intValue(root.property("ProjectWidth")).value_or(1280)},
                              {"height", intValue(root.property("ProjectHeight")).value_or(800)}};
    document["pages"] = std::move(pages);
    // The settings are complete only after the walk, so the list is built here and not earlier.
    document["signals"] = signalsList();
    if (!m_logging.empty()) {
        document["logging"]["signals"] = std::move(m_logging);
    }
    return document;
}

// The unit is counted before the callback is asked, so the callback sees the step as done; without
// a callback the walk cannot be stopped.
void Converter::tick() {
    ++m_done;
    if (m_progress && !m_progress(m_done, m_work)) {
        throw Stopped{};
    }
}

void Converter::walkChildren(const DfmObject& object, nlohmann::json& pages,
                             nlohmann::json& elements, std::int64_t offsetX, std::int64_t offsetY) {
    for (const auto& child : object.children) {
        walk(*child, pages, elements, offsetX, offsetY);
    }
}

void Converter::walk(const DfmObject& object, nlohmann::json& pages, nlohmann::json& elements,
                     std::int64_t offsetX, std::int64_t offsetY) {
    // The units of the object's own items that its conversion does not count are done with it,
    // and those of the children that are not walked.
    const std::size_t through = m_done + ownWork(object);
    tick();
    const std::string& className = object.className;
    if (className == "TVizPageControl" || className == "TPageControl") {
        m_done = through;
        for (const auto& sheet : object.children) {
            const std::size_t sheetThrough = m_done + ownWork(*sheet);
            tick();
            m_done = sheetThrough;
            nlohmann::json sheetElements = nlohmann::json::array();
            // Pages found inside a sheet are held back, because the sheet's own page is added only
            // after its children are walked; written straight to the outer array they would come
            // before it.
            nlohmann::json sheetPages = nlohmann::json::array();
            // A sheet is a page of its own, so positions start again at zero and the place of the
            // page control is dropped.
            walkChildren(*sheet, sheetPages, sheetElements, 0, 0);
            pages.push_back(page(pages, text(sheet->property("Caption")).value_or(sheet->name),
                                 std::move(sheetElements)));
            for (auto& page : sheetPages) {
                pages.push_back(std::move(page));
            }
        }
        return;
    }
    if (className == "TVizLogger") {
        logger(object);
        // The items were ticked one by one in logger; setting the count to the target plus the
        // children's work brings it to the same figure even when there was no collection.
        m_done = through + work(object);
        return;
    }
    if (className == "TScript") {
        ++m_report.skipped;
        m_report.lines.push_back("Skript " + object.name +
                                 " je v Pascalu – přepiš ho v JavaScriptu nebo akcích.");
        m_done = through + work(object);
        return;
    }
    // These objects go with everything below them, without a report line and without counting as
    // skipped.
    if (isLeftOut(className)) {
        m_done = through + work(object);
        return;
    }
    // The inner offset is for the children, while the object itself is converted with the outer
    // one: an offset of 10 and a Left of 25 place the children from 35.
    const std::int64_t innerX =
        saturatingAdd(offsetX, intValue(object.property("Left")).value_or(0));
    const std::int64_t innerY =
        saturatingAdd(offsetY, intValue(object.property("Top")).value_or(0));
    auto converted = element(object, offsetX, offsetY);
    m_done = through;
    if (converted) {
        elements.push_back(std::move(*converted));
        ++m_report.converted;
        if (isContainer(className)) {
            walkChildren(object, pages, elements, innerX, innerY);
        }
        return;
    }
    ++m_report.skipped;
    m_report.lines.push_back("Prvek " + className + " (" + object.name + ") zatím neumím převést.");
    // The children of an unknown object are not lost: they are walked with its position added, and
    // their elements go to the same page.
    walkChildren(object, pages, elements, innerX, innerY);
}

void Converter::logger(const DfmObject& object) {
    const DfmValue* items = object.property("Items");
    const auto* collection = items ? items->as<DfmValue::Collection>() : nullptr;
    if (!collection) {
        return;
    }
    for (const DfmProperties& item : *collection) {
        tick();
        // An item without a signal has still used its tick, so the progress stays in step with the
        // count.
        const auto found = item.find("Signal");
        if (found == item.end()) {
            continue;
        }
        if (const auto binding = bound(&found->second)) {
            m_logging.push_back(bindingJson(*binding));
        }
    }
}

const KalmetSignal* Converter::signal(std::int64_t id) const {
    const auto found = m_firstSignal.find(id);
    return found == m_firstSignal.end() ? nullptr : &m_signals[found->second];
}

void Converter::reportMissing(std::int64_t id) {
    // A signal used by many components is reported only at its first use. One that is not in the
    // table either gets "?" for its name.
    if (!m_reportedSignals.insert(id).second) {
        return;
    }
    const KalmetSignal* known = signal(id);
    m_report.lines.push_back("Signál " + std::to_string(id) + " (" +
                             (known ? known->name : std::string("?")) +
                             ") v projektu Tarviku nenajdu.");
}

// A property that is missing or holds no integer gives none silently; only an identifier without a
// binding is reported.
std::optional<OrvaneBinding> Converter::bound(const DfmValue* value) {
    const auto id = intValue(value);
    if (!id) {
        return std::nullopt;
    }
    const auto found = m_map.find(*id);
    if (found == m_map.end()) {
        reportMissing(*id);
        return std::nullopt;
    }
    return found->second;
}

nlohmann::json Converter::signalsList() const {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& [key, settings] : m_settings) {
        // The settings are copied, so the stored ones stay as they are while module and pin are
        // added from the key.
        nlohmann::json entry = settings;
        entry["module"] = key.first;
        entry["pin"] = key.second;
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace tarvik::KalmetImporter
