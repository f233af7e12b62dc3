#pragma once

namespace tarvik {

class BoardConnections;
class CanvasView;
class LiveSession;
class ProjectToolbar;
class StatusLine;

/// Answers a project window's toolbar watch and drive buttons through its board connections
/// (each starts, or stops what it started) and stops both before the toolbar's simulation
/// start; wire this before the simulation's own handling of the toolbar. Reports both on the
/// toolbar and the status line and lets the canvas draw the watch through a session around
/// `simulation`.
void wireConnections(BoardConnections& connections, ProjectToolbar& toolbar,
                     StatusLine& statusLine, CanvasView& canvas, LiveSession& simulation);

} // namespace tarvik
