#pragma once

#include "project/QvnProject.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace tarvik {

class QvnDocument;

/// Copies one ordinary page of another project file into the open project, with the macros,
/// custom blocks and constants it needs, as one undo step; reports the new page's caption.
class ImportPageSheet : public QDialog {
    Q_OBJECT

public:
    /// Asks for a project file; none when the user cancels.
    using FileChooser = std::function<std::optional<QString>(QWidget* parent)>;

    ImportPageSheet(QvnDocument& document, std::function<void(const QString&)> onImported,
                    FileChooser chooser = {}, QWidget* parent = nullptr);

    /// The captions of the source's pages that are not macro pages, in page order.
    static QStringList ordinaryPages(QvnProject& source);

    const std::optional<QString>& selected() const { return m_selected; }
    void select(const QString& caption);
    const std::optional<QString>& error() const { return m_error; }
    QListWidget* list() const { return m_list; }
    /// Asks for a file and reads it.
    void chooseFile();
    /// Reads a project file as the source; on failure the message, and the old source stays.
    void readFile(const QString& path);
    /// The action of "Importovat".
    void import();

private:
    void refresh();

    QvnDocument& m_document;
    std::function<void(const QString&)> m_onImported;
    FileChooser m_chooser;
    std::optional<QvnProject> m_source;
    QString m_fileName;
    std::optional<QString> m_selected;
    std::optional<QString> m_error;
    QLabel* m_fileLabel;
    QListWidget* m_list;
    QLabel* m_note;
    QLabel* m_errorLabel;
    QPushButton* m_import;
};

} // namespace tarvik
