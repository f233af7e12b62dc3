#pragma once

#include "project/XmlNode.h"

#include <QString>

#include <string>
#include <vector>

namespace tarvik {

class EditorState;
class GraphRecorder;
class QvnDocument;
class QvnProject;

/// The named chart assignments a project keeps in its GRAPH_PRESETS element, one PRESET each.
class GraphPresets {
public:
    /// The PRESET children of the root's first GRAPH_PRESETS, in order.
    static std::vector<XmlNodePtr> list(const QvnProject& project);
    /// A preset's shown name: its NAME, empty when missing.
    static std::string name(const XmlNode& preset);
    /// Appends the preset to GRAPH_PRESETS (made when missing), after removing every child
    /// whose NAME equals the name exactly.
    static void store(XmlNodePtr preset, const std::string& name, XmlNode& root);
    /// Stores the recorder's chart numbers under the name, spaces and tabs around it dropped,
    /// as one undo step; false, changing nothing, when no name is left.
    static bool save(QvnDocument& document, const GraphRecorder& recorder, const QString& name);
    /// Removes every preset of exactly that name as one undo step, also when none has it.
    static void remove(QvnDocument& document, const QString& name);
    /// Applies the preset that the editor state asks for by name (letter case ignored) and
    /// clears the request; a name that no preset has stays pending.
    static void applyPending(EditorState& state, QvnDocument& document);
};

} // namespace tarvik
