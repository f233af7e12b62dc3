#pragma once

#include <QWidget>

#include <string>

class QLabel;

namespace tarvik {

class BreadboardAttachment;
class QvnDocument;

/// The virtual board panel of a project window: the board of the project's profile with its
/// breadboard. It is empty until the window has bound its breadboard. The drawn board comes
/// with the simulation window's part of the program; until then the panel names the board
/// and says what the board will do.
class BoardPanel : public QWidget {
    Q_OBJECT

public:
    /// How the board of a profile is drawn.
    struct Look {
        /// The profile's canonical name, which also chooses the pin map.
        std::string profile;
        /// The school board's look: every profile that runs neither the own board firmware
        /// nor is the LOGO!.
        bool braxo = true;
        bool zariZez = false;
        bool microbit = false;

        bool operator==(const Look&) const = default;
    };

    BoardPanel(QvnDocument& document, BreadboardAttachment& breadboard, QWidget* parent = nullptr);

    /// The look for a raw PROFILE value.
    static Look look(const std::string& profile);
    static QString idleMessage();

    /// Whether the board is shown (the breadboard is bound).
    bool hasBoard() const;

private:
    void update();

    QvnDocument& m_document;
    BreadboardAttachment& m_breadboard;
    QLabel* m_board;
};

} // namespace tarvik
