/*
 * Runs the host's scheduled tasks and reports on a clock the test supplies: runAutomation takes a
 * moment in seconds, so hours pass without waiting. A test puts tasks and reports into the project
 * document, connects a simulated source where it needs one, and calls runAutomation with rising
 * times. Results are read back from three places: the source's value, the audit file and the
 * generator's list of files. The host and the report generator share one audit log, so entries
 * from both appear in the same sequence.
 */
#include "visualisation/OrvaneHost.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"
#include "visualisation/OrvaneAudit.h"
#include "visualisation/OrvaneReports.h"
#include "visualisation/OrvaneSource.h"
#include "visualisation/OrvaneStation.h"

#include "DocumentBytes.h"
#include "VisualisationTestSupport.h"

#include <nlohmann/json.hpp>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// In seconds, and 23:00 UTC on the day before, as Prague is one hour ahead in early March. Task
// times such as "08:00" are local, so monday + 8 * hour matches them only with the time zone set
// in SetUp.
constexpr double monday = 1740956400; // 2025-03-03 00:00 in Prague
constexpr double hour = 3600;

/// A host on a project of one IntVar (block 1, shown 0 to 100) fed by a simulator, with an
/// audit log and a report generator in the test's folder, in Prague's time zone.
class AutomationTest : public testing::VisualisationTest {
protected:
    void SetUp() override {
        VisualisationTest::SetUp();
        project.addModule(*BlockCatalog::shared().blockOfType("IntVar"), "List 1", {0, 0});
        // Built after the module is added, so that the simulator contains block 1.
        simulator = SimulatorBuilder::build(project, BlockCatalog::shared());
        audit = std::make_shared<OrvaneAudit>("p", m_folder);
        generator = pragueReports(audit);
        OrvaneHost::Services services;
        // Hands out the fixture's own generator, so the tests can count its files afterwards.
        services.reports = [this](const std::string&) { return generator; };
        services.timeZone = "Europe/Prague";
        host = std::make_unique<OrvaneHost>(project, std::move(services));
        host->setAudit(audit);
    }
    void connect() {
        host->setSource(
            OrvaneSource::simulation(project, simulator, OrvaneConnection::simulation()));
    }
    // Both arguments are JSON arrays as text, pasted in unchanged. The signal's range of 0 to 100
    // is what makes a write of 500 fail.
    void setDocument(const std::string& tasks, const std::string& reports = "[]") {
        project.setOrvaneDocument(testing_support::bytes(
            R"({"signals":[{"module":1,"pin":0,"min":0,"max":100}],"tasks":)" + tasks +
            R"(,"reports":)" + reports + "}"));
    }
    std::optional<double> shown() { return host->source()->value(OrvaneBinding(1, 0)); }
    /// The audit entries in the order they were written.
    std::vector<json> entries() { return OrvaneAudit::readObjects(audit->file()); }

    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    std::shared_ptr<Simulator> simulator;
    std::shared_ptr<OrvaneAudit> audit;
    std::shared_ptr<OrvaneReports> generator;
    std::unique_ptr<OrvaneHost> host;
};

TEST_F(AutomationTest, WritesAreAuditedWithTheirValuesOrTheReasonTheyFailed) {
    setDocument(R"([
        {"id":"ok","name":"Ranní ohřev","when":{"at":"08:00"},"do":{"write":"1.0","value":42}},
        {"id":"big","name":"Přetlak","when":{"at":"08:00"},"do":{"write":"1.0","value":500}},
        {"id":"far","name":"Kotel","when":{"at":"08:00"},"do":{"write":"kotel:1.0","value":1}},
        {"id":"bad","name":"Špatný klíč","when":{"at":"08:00"},"do":{"write":"dev:x","value":1}},
        {"id":"rep","name":"Výkaz","when":{"at":"08:00"},"do":{"report":"chybi"}}])");
    connect();
    // Gives the first audited write a known old value, the "from" of 4 below.
    ASSERT_EQ(host->source()->write(OrvaneBinding(1, 0), 4), std::nullopt);
    host->runAutomation(monday + 8 * hour);
    EXPECT_EQ(shown(), 42);
    // Automation counts seconds but the audit log milliseconds: 1740985200 becomes 1740985200000.
    const auto at = (monday + 8 * hour) * 1000;
    // All five tasks are due at once and are logged in document order. The second entry therefore
    // starts from 42, which the first task has just written. A refused write still records "from"
    // and "to", while an unavailable variable or a missing report leaves only the key and the
    // reason.
    const std::vector<json> expected{
        {{"at", at},
         {"user", "Plánovač"},
         {"action", "planovac_zapis"},
         {"key", "1.0"},
         {"from", 4},
         {"to", 42},
         {"reason", "Ranní ohřev"}},
        {{"at", at},
         {"user", "Plánovač"},
         {"action", "planovac"},
         {"key", "1.0"},
         {"from", 42},
         {"to", 500},
         {"reason", "Přetlak: zápis odmítnut"}},
        {{"at", at},
         {"user", "Plánovač"},
         {"action", "planovac"},
         {"key", "kotel:1.0"},
         {"reason", "Kotel: proměnná není dostupná"}},
        {{"at", at},
         {"user", "Plánovač"},
         {"action", "planovac"},
         {"key", "dev:x"},
         {"reason", "Špatný klíč: proměnná není dostupná"}},
        {{"at", at},
         {"user", "Plánovač"},
         {"action", "planovac"},
         {"key", "chybi"},
         {"reason", "Výkaz: report v dokumentu není"}},
    };
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(shown(), 42) << "the refused write changed nothing";
}

TEST_F(AutomationTest, AReportTaskMakesItsReportForThePlanner) {
    connect();
    setDocument(R"([{"id":"t","name":"Večer","when":{"at":"20:00"},"do":{"report":"r"}}])",
                R"([{"id":"r","name":"Ruční","schedule":"manual","items":[{"key":"1.0"}]}])");
    host->runAutomation(monday + 20 * hour);
    ASSERT_EQ(generator->files().size(), 1u);
    const auto made = entries();
    ASSERT_FALSE(made.empty());
    // The user name joins the planner's name and the task's name, which tells this report from one
    // made on its own schedule.
    EXPECT_EQ(made.back()["user"], "Plánovač – Večer");
}

TEST_F(AutomationTest, WithoutAnySourceNoTaskRunsButDueReportsAreStillMade) {
    setDocument(R"([{"id":"c","when":{"change":"1.0"},"do":{"write":"1.0","value":1}},
                    {"id":"t","when":{"at":"06:00"},"do":{"report":"r"}}])",
                R"([{"id":"r","name":"Denní","schedule":"daily","time":"06:00",
                     "items":[{"key":"1.0"}]}])");
    // This earlier call only notes where the period ends; the call at 06:00:30 then finds the
    // daily report due.
    host->runAutomation(monday + 5 * hour);
    EXPECT_TRUE(fs::exists(m_folder / "reports" / "state.json")) << "the period end is noted";
    host->runAutomation(monday + 6 * hour + 30);
    EXPECT_EQ(generator->files().size(), 1u) << "the daily report fell due at 06:00";
    // One entry means the scheduled report alone was made. Its user has no task suffix, whereas a
    // run of task "t" would have added its own.
    ASSERT_EQ(entries().size(), 1u) << "the report task did not run";
    EXPECT_EQ(entries()[0]["user"], "Plánovač");

    // A station with a source is enough for the tasks to run.
    auto station = std::make_shared<OrvaneStation>("Kotelna", project);
    station->setSource(
        OrvaneSource::simulation(project, simulator, OrvaneConnection::simulation()));
    // The host itself still has no source; the one in its station map is enough. The 06:00 task
    // fires even though this call comes a minute late, and as it has no name, its id "t" appears
    // in the audit entry.
    host->stations()["kotel"] = station;
    host->runAutomation(monday + 6 * hour + 60);
    EXPECT_EQ(entries().back()["user"], "Plánovač – t") << "tasks run with a station source";
}

TEST_F(AutomationTest, CallsWithinOneSecondEvaluateOnce) {
    connect();
    setDocument(
        R"([{"id":"c","name":"Sleduj","when":{"change":"1.0"},"do":{"write":"1.0","value":50}}])");
    const double t = monday + 10 * hour;
    // A change task needs a value to compare with, so this call takes 0 as the baseline and writes
    // nothing.
    host->runAutomation(t); // first reading
    ASSERT_EQ(host->source()->write(OrvaneBinding(1, 0), 7), std::nullopt);
    host->runAutomation(t + 0.5);
    host->runAutomation(t + 0.99);
    EXPECT_EQ(shown(), 7) << "not evaluated again within the second";
    // Exactly one second after the last evaluation counts as a new one. The change from 0 to 7 is
    // seen now and the task writes 50.
    host->runAutomation(t + 1);
    EXPECT_EQ(shown(), 50);
    EXPECT_EQ(entries().size(), 1u);

    // A document that goes away does not move the throttle; its return is read again.
    project.setOrvaneDocument(std::nullopt);
    // With no document this call must not count as an evaluation. If it did, the call at t + 5.1
    // would fall within its second, the new task would get no baseline of 50, and the change to 8
    // would go unnoticed at t + 6.1.
    host->runAutomation(t + 5);
    setDocument(
        R"([{"id":"c2","name":"Sleduj","when":{"change":"1.0"},"do":{"write":"1.0","value":60}}])");
    host->runAutomation(t + 5.1);
    ASSERT_EQ(host->source()->write(OrvaneBinding(1, 0), 8), std::nullopt);
    host->runAutomation(t + 6.1);
    EXPECT_EQ(shown(), 60) << "the new task was read and fired";
}

} // namespace
} // namespace tarvik
