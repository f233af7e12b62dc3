/*
 * Reads and edits the presets kept in the project's XML and hands a chosen one to the recorder.
 * Saving turns the recorder's chart numbers into a preset element, and applying passes such an
 * element back together with a fresh signal list. Both edits copy the root before they change it
 * and register that copy for undo.
 */
#include "signals/GraphPresets.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "signals/GraphRecorder.h"
#include "signals/GraphSignal.h"

#include <algorithm>

namespace tarvik {

namespace {

// A child without NAME yields no value, which equals no string, so it stays whatever name is
// given.
void removeNamed(XmlNode& presets, const std::string& name) {
    erase_if(presets.children,
             [&name](const XmlNodePtr& child) { return child->attribute("NAME") == name; });
}

} // namespace

std::vector<XmlNodePtr> GraphPresets::list(const QvnProject& project) {
    const XmlNode* presets = project.root()->findChild("GRAPH_PRESETS");
    return presets != nullptr ? presets->childrenNamed("PRESET") : std::vector<XmlNodePtr>{};
}

std::string GraphPresets::name(const XmlNode& preset) {
    return preset.attribute("NAME").value_or("");
}

void GraphPresets::store(XmlNodePtr preset, const std::string& name, XmlNode& root) {
    XmlNodePtr presets = root.child("GRAPH_PRESETS");
    if (!presets) {
        presets = root.append(XmlNode::make("GRAPH_PRESETS"));
    }
    // Removing first keeps names unique; a preset saved again therefore moves to the end of the
    // list.
    removeNamed(*presets, name);
    presets->append(std::move(preset));
}

bool GraphPresets::save(QvnDocument& document, const GraphRecorder& recorder, const QString& name) {
    // Line breaks stay: only spaces and tabs are padding.
    qsizetype from = 0;
    qsizetype to = name.size();
    const auto padding = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && padding(name[from])) {
        ++from;
    }
    while (to > from && padding(name[to - 1])) {
        --to;
    }
    // Returns before the project is touched, so a name of nothing but padding leaves no undo step.
    if (from == to) {
        return false;
    }
    const std::string trimmed = name.mid(from, to - from).toStdString();
    QvnProject& project = document.project();
    XmlNodePtr preset = recorder.presetNode(trimmed, graphSignals(project, BlockCatalog::shared()));
    // The copy must be taken before store() edits the live root, or undo would restore the edited
    // state.
    XmlNodePtr before = project.root()->copy();
    store(std::move(preset), trimmed, *project.root());
    document.registerUndo(std::move(before), QStringLiteral("Uložit předvolbu grafu"));
    return true;
}

// The name is not trimmed here, unlike in save(): " A" does not remove a preset stored as "A".
void GraphPresets::remove(QvnDocument& document, const QString& name) {
    QvnProject& project = document.project();
    XmlNodePtr before = project.root()->copy();
    if (const XmlNodePtr presets = project.root()->child("GRAPH_PRESETS")) {
        removeNamed(*presets, name.toStdString());
    }
    document.registerUndo(std::move(before), QStringLiteral("Smazat předvolbu grafu"));
}

void GraphPresets::applyPending(EditorState& state, QvnDocument& document) {
    const std::optional<QString> wanted = state.graphPresetName();
    if (!wanted) {
        return;
    }
    // The first match in document order wins, and the request is cleared only then, so a later
    // call can still find a preset added meanwhile.
    for (const XmlNodePtr& preset : list(document.project())) {
        if (QString::fromStdString(name(*preset)).compare(*wanted, Qt::CaseInsensitive) == 0) {
            state.graph().applyPreset(*preset,
                                      graphSignals(document.project(), BlockCatalog::shared()));
            state.setGraphPresetName(std::nullopt);
            return;
        }
    }
}

} // namespace tarvik
