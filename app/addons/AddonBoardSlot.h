#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QStackedLayout;

namespace tarvik {

class Addons;
class BoardConnections;
class EditorAddonHost;
class EditorState;
class QvnDocument;

/// The board panel's place in a project window: the board view that a loaded add-on offers
/// for the project's board profile, else the window's own board (the fallback). Asks the
/// add-ons again whenever it is shown, the profile changes or the set of add-ons changes; the
/// first add-on by name that offers a view wins.
class AddonBoardSlot : public QWidget {
    Q_OBJECT

public:
    /// Takes the fallback over; the rest outlives the slot.
    AddonBoardSlot(QvnDocument& document, EditorState& state, BoardConnections& connections,
                   QWidget* fallback, Addons& addons, QWidget* parent = nullptr);
    ~AddonBoardSlot() override;

    QWidget* fallback() const { return m_fallback; }
    /// What the slot shows: the add-on's view or the fallback.
    QWidget* shown() const;
    /// The host every add-on of this slot is handed.
    EditorAddonHost& host() const { return *m_host; }

    /// Asks the loaded add-ons in the order of their names for a view of the current profile.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string profile() const;
    void showChosen();
    void setBoard(QWidget* view, const std::string& profile);

    QvnDocument& m_document;
    Addons& m_addons;
    std::unique_ptr<EditorAddonHost> m_host;
    QStackedLayout* m_stack;
    QWidget* m_fallback;
    /// The add-on's view of the last refresh and the profile it was chosen for.
    QPointer<QWidget> m_board;
    std::string m_boardProfile;
    std::string m_profile;
};

} // namespace tarvik
