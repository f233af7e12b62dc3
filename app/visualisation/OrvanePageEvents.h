#pragma once

#include "visualisation/OrvaneHostEvent.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>

namespace tarvik {

class EditorState;
class QvnDocument;
class TarvikAccount;

/// What the application does for the events a visualisation page leaves to its window: show
/// the signal graph, add a program variable for a control, save or show a file, add a station,
/// open the board setup, mail an alarm, close the window of its own. The page's edits and replies
/// are its coordinator's own business. Main thread only.
namespace OrvanePageEvents {

struct Context {
    QPointer<QvnDocument> document;
    QPointer<EditorState> state;
    /// The page's view, parent of the dialogs.
    QPointer<QWidget> view;
    /// Closes the window of its own; empty in the editor.
    std::function<void()> onExit;
    /// The save panel's answer for a proposed name (a test gives its own); empty after cancel.
    std::function<QString(QWidget* parent, const QString& proposed)> chooseSavePath;
    /// Shows a file in the desktop's viewer (a test records it).
    std::function<void(const std::filesystem::path& file)> show;
    /// The account alarm mails go through; the application's one when null.
    TarvikAccount* account = nullptr;
};

void carryOut(const OrvaneHostEvent& event, const Context& context);

/// The name a page's file is proposed under: every "/" becomes "-".
QString proposedName(const std::string& name);
/// Whether a page may have a file shown: only one inside the project's data folder, by real
/// paths, so no page can open what lies elsewhere on the disk.
bool mayReveal(const std::filesystem::path& file, const std::filesystem::path& dataFolder);

} // namespace OrvanePageEvents

} // namespace tarvik
