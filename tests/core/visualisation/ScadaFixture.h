#pragma once

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"
#include "visualisation/OrvaneAudit.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneScadaServer.h"
#include "visualisation/OrvaneSource.h"
#include "visualisation/OrvaneStation.h"

#include "DocumentBytes.h"
#include "VisualisationTestSupport.h"

#include <memory>
#include <string_view>

namespace tarvik::testing {

/// A project of two IntVars (blocks 1 and 2) fed by a simulator, served by a SCADA server with
/// an audit log and an alarm log in the test's folder and no historian.
class ScadaFixture : public VisualisationTest {
protected:
    void SetUp() override {
        VisualisationTest::SetUp();
        project.addModule(*BlockCatalog::shared().blockOfType("IntVar"), "List 1", {0, 0});
        project.addModule(*BlockCatalog::shared().blockOfType("IntVar"), "List 1", {0, 100});
        simulator = SimulatorBuilder::build(project, BlockCatalog::shared());
        host = std::make_shared<OrvaneHost>(project);
        host->setSource(OrvaneSource::simulation(project, simulator, OrvaneConnection::simulation()));
        audit = std::make_shared<OrvaneAudit>(freshProjectID(), m_folder);
    }
    void setDocument(std::string_view text) {
        host->project().setOrvaneDocument(testing_support::bytes(text));
    }
    /// The server, made after the document is set.
    OrvaneScadaServer& server(std::shared_ptr<OrvaneHistorian> historian = nullptr) {
        if (!m_server) {
            m_server = std::make_unique<OrvaneScadaServer>(host, std::move(historian), audit,
                                                           m_folder / "alarms.jsonl");
        }
        return *m_server;
    }
    /// Writes a shown value through the project's own source.
    void set(std::int64_t module, double value) {
        ASSERT_EQ(host->source()->write(OrvaneBinding(module, 0), value), std::nullopt);
    }

    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    std::shared_ptr<Simulator> simulator;
    std::shared_ptr<OrvaneHost> host;
    std::shared_ptr<OrvaneAudit> audit;

private:
    std::unique_ptr<OrvaneScadaServer> m_server;
};

} // namespace tarvik::testing
