#pragma once

#include <functional>
#include <memory>

namespace tarvik {

class BoardConnections;
class EditorState;
class OrvaneSource;
class QvnDocument;

/// The live data a project window offers its visualisations: the object whose values back it
/// (the simulator, the board's watch session or the LOGO!'s live values) and a maker of a new
/// source over it for the document's project. Every host of the document compares the owner
/// with the one it saw last and makes a source only when it changed.
struct OrvaneLiveSource {
    /// Held as the object itself, so the identity compared is never another object's.
    std::shared_ptr<const void> owner;
    std::function<std::shared_ptr<OrvaneSource>()> make;

    /// The first that runs: the window's simulation (kind logo while it drives a LOGO!), its
    /// watched board, its watched LOGO!; none of them gives no owner and no maker.
    static OrvaneLiveSource of(QvnDocument& document, EditorState& state,
                               BoardConnections& connections);
};

} // namespace tarvik
