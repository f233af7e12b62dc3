#pragma once

#include "shell/EditorTargets.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarvik {

class EditorState;
class QvnDocument;

/// Carries out the requests that a project window's menus leave in its EditorState: the block
/// order, the export, the printout and the jump to the last page. A pending request is cleared
/// before it is carried out, so the same request can be made again at once.
class RequestHandler : public QObject {
    Q_OBJECT

public:
    /// What the window does for the requests.
    struct Actions {
        /// The pages the window lists, in document order.
        std::function<QStringList()> listedPages;
        std::function<void(ExportKind)> exportProject;
        /// Prints the project (true) or saves the printout as PDF (false) under the title.
        std::function<void(bool print, const QString& title)> printOut;
        /// The system alert sound.
        std::function<void()> beep;
    };

    RequestHandler(QvnDocument& document, EditorState& state, Actions actions,
                   QObject* parent = nullptr);

    /// The printout's title: the file name without its extension, "Projekt" for a document
    /// never saved.
    static QString printTitle(const std::optional<QString>& filePath);

private:
    void orderBlocks();
    void exportProject();
    void printOut();
    void showLastPage();

    QvnDocument& m_document;
    EditorState& m_state;
    Actions m_actions;
};

} // namespace tarvik
