/*
 * Builds the list of block outputs that can be charted, and the text key that identifies each one.
 * Blocks are read in project order, their outputs are resolved for the project's profile, and the
 * result is sorted by name.
 */
#include "signals/GraphSignal.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "shell/NameOrder.h"

#include <QString>

#include <algorithm>

namespace tarvik {

std::string GraphSignal::key() const {
    return key(moduleID, pin);
}

std::string GraphSignal::key(std::int64_t moduleID, int pin) {
    return std::to_string(moduleID) + "." + std::to_string(pin);
}

std::vector<GraphSignal> graphSignals(QvnProject& project, const BlockCatalog& catalog) {
    const std::string profile = project.root()->attribute("PROFILE").value_or("");
    std::vector<GraphSignal> list;
    for (const QvnModule& module : project.modules()) {
        if (module.page().starts_with('*')) {
            continue;
        }
        const std::string name = module.name();
        for (const ResolvedPin& output : catalog.resolvedPins(module, profile).outputs) {
            // The index goes into the signal key, while the bare label is what presets are matched
            // by; the joined name is for display and sorting.
            list.push_back({module.id(), output.index, name + "." + output.label, output.label});
        }
    }
    const NameOrder order;
    std::stable_sort(
        list.begin(), list.end(), [&order](const GraphSignal& a, const GraphSignal& b) {
            return order(QString::fromStdString(a.name), QString::fromStdString(b.name));
        });
    return list;
}

} // namespace tarvik
