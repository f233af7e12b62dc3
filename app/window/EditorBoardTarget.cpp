/*
 * Assembles a board target from the project's PROFILE attribute and from the functions and
 * breadboard it is given, which it moves into the target. The flags and the pinout come from one
 * look, so they describe the same profile, and a project without the attribute still gets a
 * target.
 */
#include "window/EditorBoardTarget.h"

#include "project/QvnProject.h"
#include "window/BoardPanel.h"

namespace tarvik {

BoardTarget editorBoardTarget(const QvnProject& project,
                              std::function<std::optional<VirtualBoard::Snapshot>()> snapshot,
                              std::function<void(const std::function<void(Simulator&)>&)> perform,
                              std::shared_ptr<Breadboard> breadboard) {
    const BoardPanel::Look look =
        BoardPanel::look(project.root()->attribute("PROFILE").value_or(""));
    BoardTarget target;
    target.snapshot = std::move(snapshot);
    target.perform = std::move(perform);
    target.braxo = look.braxo;
    target.zariZez = look.zariZez;
    target.microbit = look.microbit;
    target.pinout = BoardPinout::forProfile(look.profile);
    target.breadboard = std::move(breadboard);
    return target;
}

} // namespace tarvik
