#pragma once

#include "connection/FlashProcedures.h"
#include "connection/FlashToolRunner.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace tarvik {

/// The sheet "Nahrát firmware TarvikPLC": picks the board and its port (or the micro:bit's
/// disk), runs the board's flashing procedure and shows its log, progress and result.
class FirmwareSheet : public QDialog {
    Q_OBJECT

public:
    enum class Board { microbit, esp32, esp8266, uno, zariZez, r4wifi, r4minima };

    static const std::vector<Board>& boards();
    static QString name(Board board);
    /// The board of exactly that name, none for any other text.
    static std::optional<Board> board(const QString& name);
    static QString help(Board board);

    /// The disks mounted now, as folders.
    using VolumeList = std::function<std::vector<QString>()>;

    FirmwareSheet(FlashToolRunner::PortRelease releasePort,
                  FlashProcedures::Environment environment = FlashProcedures::systemEnvironment(),
                  VolumeList volumes = {}, QWidget* parent = nullptr);

    Board currentBoard() const { return m_board; }
    void setBoard(Board board);
    const QString& port() const { return m_port; }
    void setPort(const QString& port);
    const std::vector<std::string>& ports() const { return m_ports; }
    const QString& microbitVolume() const { return m_microbitVolume; }
    void setMicrobitVolume(const QString& folder);
    bool microbitVolumeMounted() const;
    const FlashToolRunner& runner() const { return m_runner; }

    void refresh();
    void chooseMicrobitFolder();
    void flash();
    void reject() override;

private:
    void redraw();

    FlashToolRunner m_runner;
    FlashProcedures::Environment m_environment;
    FlashProcedures m_procedures;
    VolumeList m_volumes;
    Board m_board = Board::esp32;
    QString m_port;
    std::vector<std::string> m_ports;
    QString m_microbitVolume;

    QComboBox* m_boardPicker = nullptr;
    QLabel* m_help = nullptr;
    QWidget* m_diskRow = nullptr;
    QLabel* m_disk = nullptr;
    QWidget* m_portRow = nullptr;
    QComboBox* m_portPicker = nullptr;
    QProgressBar* m_progress = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QLabel* m_result = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_flash = nullptr;
};

} // namespace tarvik
