#pragma once

#include "extensions/TarvikAddonHost.h"

namespace tarvik {

class BoardConnections;
class EditorState;
class QvnDocument;

/// What an add-on reaches of one project window: its document, its simulation, its board
/// watch and its LOGO! drive. Made once per board panel; main thread only.
class EditorAddonHost final : public TarvikAddonHost {
public:
    /// Everything handed in outlives the host.
    EditorAddonHost(QvnDocument& document, EditorState& state, BoardConnections& connections);

    QvnProject& project() override;
    void edit(const std::string& actionName,
              const std::function<void(QvnProject&)>& change) override;
    std::shared_ptr<Simulator> simulator() const override;
    void startSimulation() override;
    void stopSimulation() override;
    std::optional<LogoDriveValues> logoDriveValues() const override;
    std::optional<LogoWatchValues> logoWatchValues() const override;
    std::vector<std::string> localAddresses() const override;

private:
    QvnDocument& m_document;
    EditorState& m_state;
    BoardConnections& m_connections;
};

} // namespace tarvik
