/*
 * Turns one event of a visualisation page into an action on the editor, the document or the
 * desktop. carryOut picks the action by the event's kind, and the helpers take what they need from
 * the Context. Its document and state are weak pointers, so an action that needs one of them does
 * nothing once it has gone. Dialogs and the desktop's viewer can be replaced by callbacks in the
 * Context.
 */
#include "visualisation/OrvanePageEvents.h"

#include "AtomicFile.h"
#include "account/TarvikAccount.h"
#include "catalog/BlockCatalog.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "signals/GraphRecorder.h"
#include "visualisation/OrvaneAlarmMailer.h"
#include "visualisation/OrvaneHistorian.h"
#include "visualisation/OrvaneStations.h"
#include "visualisation/OrvaneVariables.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QTimer>
#include <QUrl>

#include <system_error>

namespace tarvik::OrvanePageEvents {

namespace {

// The window of its own closes after the page's message has been handled, not inside it.
void exitLater(const Context& context) {
    if (context.onExit) {
        // The callback is copied into the timer, so it still runs when the caller's Context no
        // longer exists.
        QTimer::singleShot(0, [exit = context.onExit] { exit(); });
    }
}

void openGraph(const std::vector<std::string>& keys, const Context& context) {
    // Comes before the state check, so the page's own window closes even when there is no editor
    // state left to show the graph in.
    exitLater(context);
    if (!context.state) {
        return;
    }
    GraphRecorder& graph = context.state->graph();
    // Named keys replace the selection: with a at 2 and b at 1, the keys {a} leave a at 1 and b at
    // 0. An empty list keeps the graph as it was.
    if (!keys.empty()) {
        for (const auto& [key, number] : graph.graphNumber()) {
            graph.setGraphNumber(key, 0);
        }
        for (const std::string& key : keys) {
            graph.setGraphNumber(key, 1);
        }
    }
    context.state->setShowOrvane(false);
    context.state->setShowGraph(true);
}

void addVariable(const OrvaneHostEvent& event, QvnDocument& document) {
    // The copy must be taken before the add, since undo puts this tree back.
    XmlNodePtr before = document.project().root()->copy();
    OrvaneVariables::add(document.project(), event.module, event.pin, event.param, event.name,
                         BlockCatalog::shared());
    document.registerUndo(std::move(before), QStringLiteral("Proměnná pro ovládací prvek"));
}

void saveFile(const OrvaneHostEvent& event, const Context& context) {
    const QString proposed = proposedName(event.name);
    const QString path = context.chooseSavePath
                             ? context.chooseSavePath(context.view, proposed)
                             : QFileDialog::getSaveFileName(context.view, QString(), proposed);
    if (path.isEmpty()) {
        return;
    }
    // A failed write ends without a message, as the page asked for nothing more.
    (void)AtomicFile::write(QFile::encodeName(path).toStdString(), event.text);
}

void reveal(const std::filesystem::path& file, const Context& context) {
    if (!context.document) {
        return;
    }
    // The folder comes from the open document's project and not from the event, so the page has no
    // say in the limit it is checked against.
    const std::filesystem::path data =
        OrvaneHistorian::directory(context.document->project().projectID());
    if (!mayReveal(file, data)) {
        return;
    }
    if (context.show) {
        context.show(file);
    } else {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(file.c_str())));
    }
}

} // namespace

void carryOut(const OrvaneHostEvent& event, const Context& context) {
    using Kind = OrvaneHostEvent::Kind;
    switch (event.kind) {
    case Kind::openGraph:
        openGraph(event.keys, context);
        return;
    case Kind::addVariable:
        if (context.document) {
            addVariable(event, *context.document);
        }
        return;
    case Kind::saveFile:
        saveFile(event, context);
        return;
    case Kind::reveal:
        reveal(event.location, context);
        return;
    case Kind::exit:
        exitLater(context);
        return;
    case Kind::addStation:
        if (context.document) {
            OrvaneStations::addStation(*context.document, context.view);
        }
        return;
    case Kind::alarmMail: {
        OrvaneAlarmMail mail = event.mail;
        const std::optional<QString> project =
            context.document ? alarmMailProject(*context.document) : std::nullopt;
        // Overwrites whatever project the event carried; without a document the mail names none.
        mail.project = project ? std::optional<std::string>(project->toStdString()) : std::nullopt;
        sendOrvaneAlarmMail(mail, context.account ? *context.account : TarvikAccount::shared());
        return;
    }
    case Kind::boardUpload:
        if (context.state) {
            context.state->setShowBoardSheet(true);
        }
        return;
    default:
        // Script errors are the page's own; edits and replies went to its coordinator.
        return;
    }
}

QString proposedName(const std::string& name) {
    return QString::fromStdString(name).replace(QLatin1Char('/'), QLatin1Char('-'));
}

// Both paths must exist, because canonical fails otherwise and the answer is then no. It also
// resolves symbolic links, so a link inside the folder that leads out of it is judged by its
// target.
bool mayReveal(const std::filesystem::path& file, const std::filesystem::path& dataFolder) {
    std::error_code failed;
    const std::filesystem::path root = std::filesystem::canonical(dataFolder, failed);
    if (failed) {
        return false;
    }
    const std::filesystem::path real = std::filesystem::canonical(file, failed);
    if (failed) {
        return false;
    }
    // Compares whole path components: with the root /data/p1, the file /data/p1/log/a.csv gives
    // log/a.csv and passes, while /data/p10/a.csv gives ../p10/a.csv and is refused. The folder
    // itself gives "." and passes.
    const std::filesystem::path inside = real.lexically_relative(root);
    return !inside.empty() && *inside.begin() != "..";
}

} // namespace tarvik::OrvanePageEvents
