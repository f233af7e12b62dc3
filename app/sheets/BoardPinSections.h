#pragma once

#include "sheets/ModuleConfigState.h"

#include <set>

#include <QGroupBox>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace tarvik {

struct BoardPinout;
class QvnProject;

/// The check boxes of the board channels an 8xDI block reads or an 8xDO block drives, with
/// quick choices and notes; at least one channel always stays ticked. Redrawn on every change.
class DigitalPinSection : public QGroupBox {
    Q_OBJECT

public:
    DigitalPinSection(std::set<int>& pins, const QString& blockType, const BoardPinout& board,
                      QWidget* parent = nullptr);

    /// The channels the board offers for the block type, ascending.
    static std::vector<int> offeredChannels(const QString& blockType, const BoardPinout& board);
    /// The help text of a channel's check box.
    static QString channelHelp(const QString& blockType, int channel, const BoardPinout& board);

    /// Ticking adds the channel; unticking removes it unless it is the last one.
    void setChannel(int channel, bool on);

private:
    void rebuild();
    void addQuickChoice(QLayout& row, const QString& text, std::set<int> channels);

    std::set<int>& m_pins;
    QString m_type;
    const BoardPinout& m_board;
    QWidget* m_content = nullptr;
};

/// The pickers of the board pin feeding each analog channel of an 8xAI block, with quick
/// choices and the warnings about doubled, occupied and Wi-Fi-sensitive pins.
class AnalogPinSection : public QGroupBox {
    Q_OBJECT

public:
    AnalogPinSection(std::vector<std::optional<int>>& pins, QvnProject& project,
                     const BoardPinout& board, QWidget* parent = nullptr);

    /// Board pin -> "NAME (type)" of the board I/O block that uses it.
    static std::map<int, QString> pinUsage(QvnProject& project, const BoardPinout& board);
    /// The orange warnings, in order.
    static QStringList warnings(const std::vector<std::optional<int>>& pins,
                                const std::map<int, QString>& usage);
    /// The ADC2 note, empty when no connected channel uses the second converter.
    static QString adc2Note(const std::vector<std::optional<int>>& pins, const BoardPinout& board);

    void setChannel(std::size_t channel, std::optional<int> pin);
    void useBoardDefaults();
    void useAllAdc1();

private:
    void rebuild();

    std::vector<std::optional<int>>& m_pins;
    QvnProject& m_project;
    const BoardPinout& m_board;
    QWidget* m_content = nullptr;
};

} // namespace tarvik
