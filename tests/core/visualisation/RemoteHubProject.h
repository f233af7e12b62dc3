/*
 * Sets up a complete running visualisation for tests of remote access: a project with one
 * variable, a simulator executing it, and a host that has the simulator as its source. The
 * constructor builds them in that order, because each step needs the one before. Values written
 * through the host arrive in the simulator, where a test reads them back.
 */
#pragma once

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneScadaUsers.h"
#include "visualisation/OrvaneSource.h"

#include "DocumentBytes.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace tarvik::testing_support {

/// A project of one IntVar (block 1, key "1.0") shown on a page, run by a simulator, whose
/// document has a user of every role with the PIN "1234".
struct RemoteHubProject {
    // Declared first and so destroyed last, after this struct has let go of the simulator and the
    // host made from it.
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    std::shared_ptr<Simulator> simulator;
    std::shared_ptr<OrvaneHost> host;

    explicit RemoteHubProject(bool usersEnabled = true) {
        project.addModule(*BlockCatalog::shared().blockOfType("IntVar"), "List 1", {0, 0});
        simulator = SimulatorBuilder::build(project, BlockCatalog::shared());
        setUsers(usersEnabled);
        host = std::make_shared<OrvaneHost>(project);
        host->setSource(
            OrvaneSource::simulation(project, simulator, OrvaneConnection::simulation()));
    }

    // Replaces the whole document, page included. Each user's name is the same word as the role,
    // so one string serves the name, the role and the hash of the PIN.
    void setUsers(bool enabled) {
        nlohmann::json users = nlohmann::json::array();
        for (const char* role : {"viewer", "operator", "technician", "admin"}) {
            users.push_back({{"name", role},
                             {"role", role},
                             {"pin", OrvaneScadaUsers::pinHash(role, "1234")}});
        }
        // The brace levels decide the JSON shape: a list of pairs that start with a string becomes
        // an object, and the extra level around it makes the array. This gives one page with one
        // element bound to block 1, pin 0.
        const nlohmann::json document{
            {"pages", {{{"elements", {{{"binding", {{"module", 1}, {"pin", 0}}}}}}}}},
            {"users", {{"enabled", enabled}, {"users", users}}}};
        project.setOrvaneDocument(bytes(document.dump()));
    }

    // Reads the raw value straight from the simulator, not through the host.
    std::int16_t shown() const { return simulator->outputValue(1, 0)->value.intValue(); }
};

} // namespace tarvik::testing_support
