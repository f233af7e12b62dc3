#pragma once

#include "compiler/CompiledProgram.h"
#include "shell/EditorTargets.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tarvik {

class QbnMaster;
class QvnDocument;
class SettingsStore;
class UploadUnitRow;

/// The sheet that compiles the project of a window, uploads the program into the board of the
/// project's unit and verifies it there, with a log of what happened. A LOGO! gets nothing
/// uploaded: the sheet explains why and offers the watch and the drive instead.
class PlcSheet : public QDialog {
    Q_OBJECT

public:
    using Action = PlcAction;

    /// What the sheet reaches outside the project; unset ones are the process's own.
    struct Services {
        std::function<void()> onWatch;
        std::function<void()> onDrive;
        SettingsStore* settings = nullptr;
        /// The serial devices in the system's order.
        std::function<std::vector<std::string>()> ports;
        /// Opens the unit configuration over the sheet; the shared one when unset.
        std::function<void(QWidget* over)> configureUnit;
    };

    static constexpr const char* exportKey = "TarvikExportOnUpload";

    PlcSheet(QvnDocument& document, Action action, Services services, QWidget* parent = nullptr);
    ~PlcSheet() override;

    Action mode() const { return m_mode; }
    const std::optional<CompiledProgram>& program() const { return m_program; }
    const QStringList& log() const { return m_log; }
    double progress() const { return m_progress; }
    bool running() const { return m_running; }
    bool finished() const { return m_finished; }

    /// Runs the opening action once: compile, then upload or verify as asked.
    void start();
    void compile();
    void upload();
    void verify();
    /// A run cannot be cancelled: the sheet closes only while none goes on.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool isLogo() const;
    std::string profile() const;
    void explainLogo();
    /// Opens the unit's connection after the run's first line; none (and a logged reason)
    /// when it cannot be opened.
    std::unique_ptr<QbnMaster> openMaster(const QString& firstWords);
    void report(const QString& text, double fraction);
    /// The progress of a run on the connection worker, reported on the main thread while the
    /// sheet is open.
    std::function<void(const std::string& text, double fraction)> reporter();
    void endUpload(bool succeeded);
    void exportVariables();
    void append(const QString& line);
    void refresh();
    void buildButtons(QLayout& row);

    QvnDocument& m_document;
    Action m_action;
    Services m_services;
    SettingsStore& m_settings;

    Action m_mode = Action::compile;
    std::optional<CompiledProgram> m_program;
    QStringList m_log;
    double m_progress = 0;
    bool m_running = false;
    bool m_finished = false;
    bool m_watchAfter = false;
    bool m_started = false;

    QLabel* m_title = nullptr;
    QVBoxLayout* m_summary = nullptr;
    UploadUnitRow* m_unitRow = nullptr;
    QScrollArea* m_logoHelp = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPlainTextEdit* m_logView = nullptr;
    QLabel* m_target = nullptr;
    QPushButton* m_watchLogo = nullptr;
    QPushButton* m_driveLogo = nullptr;
    QPushButton* m_uploadFromCompile = nullptr;
    QPushButton* m_uploadAndWatch = nullptr;
    QPushButton* m_verify = nullptr;
    QPushButton* m_uploadAgain = nullptr;
    QPushButton* m_verifyAgain = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace tarvik
