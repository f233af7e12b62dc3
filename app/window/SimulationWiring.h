#pragma once

namespace tarvik {

class ProjectToolbar;
class QvnDocument;
class SimulationController;
class StatusLine;

/// Routes a project window's toolbar commands start, pause and stop to its simulation (a start
/// reads the document's project), and shows the run state on the toolbar and the status line
/// from now on.
void wireSimulation(SimulationController& sim, QvnDocument& document, ProjectToolbar& toolbar,
                    StatusLine& statusLine);

} // namespace tarvik
