/*
 * Sends page messages through a host that has the standard services and reads the results back
 * with query messages. Log values take the path through the historian and audit entries the path
 * through an OrvaneAudit, so storing and querying are tested together. A history must be
 * configured, or an audit log set, before its values are sent.
 */
#include "visualisation/OrvaneHostServices.h"

#include "VisualisationTestSupport.h"
#include "project/QvnProject.h"
#include "visualisation/OrvaneAudit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>

namespace tarvik {
namespace {

class StandardServicesTest : public testing::VisualisationTest {
protected:
    /// Whole milliseconds, as the host reads a page's moments.
    static double nowMs() {
        // Dropping the fraction lets the stored moments be compared with the sent ones directly.
        return std::floor(std::chrono::duration<double, std::milli>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count());
    }
    // For queries only, since the event's text must be valid JSON to be parsed.
    nlohmann::json reply(const nlohmann::json& message) {
        return nlohmann::json::parse(host.handleMessage(message).text);
    }

    OrvaneHost host{QvnProject(QvnProject::newProjectRoot(std::nullopt)),
                    OrvaneHostServices::standard()};
};

TEST_F(StandardServicesTest, APagesLogsAreRecordedInTheProjectsHistorianAndReadBack) {
    const double start = nowMs();
    host.handleMessage(
        {{"t", "logConfig"}, {"logs", {{{"id", "a"}, {"keys", {"1.0"}}, {"mode", "change"}}}}});
    // A list with an entry in it is what puts the historian to use; the values below would
    // otherwise be ignored.
    ASSERT_TRUE(host.historianUsed());
    // The page's moments are milliseconds; samples land at those moments, not a thousand
    // times later.
    host.handleMessage({{"t", "logValues"}, {"v", {{"1.0", 5}, {"x", "text"}}}, {"at", start}});
    host.handleMessage({{"t", "logValues"}, {"v", {{"1.0", 7}}}, {"at", start + 2000}});

    // The range reaches one second before the first sample and three past the second, so both must
    // be returned.
    const nlohmann::json answer = reply({{"t", "historyQuery"},
                                         {"id", "q"},
                                         {"keys", {"1.0", "x"}},
                                         {"from", start - 1000},
                                         {"to", start + 5000}});
    EXPECT_EQ(answer["id"], "q");
    const nlohmann::json points = answer["series"]["1.0"];
    ASSERT_EQ(points.size(), 2u) << answer.dump();
    // Each point is a pair of a moment in milliseconds and a value, oldest first.
    EXPECT_DOUBLE_EQ(points[0][0].get<double>(), start);
    EXPECT_EQ(points[0][1], 5);
    EXPECT_DOUBLE_EQ(points[1][0].get<double>(), start + 2000);
    EXPECT_EQ(points[1][1], 7);
    EXPECT_TRUE(answer["series"].value("x", nlohmann::json::array()).empty())
        << "a member that is not a number is not recorded";
}

TEST_F(StandardServicesTest, APagesAuditEntriesGoToTheAuditLogAndComeBackInItsQuery) {
    const auto audit = std::make_shared<OrvaneAudit>(freshProjectID(), m_folder / "audit");
    host.setAudit(audit);
    const double at = nowMs();
    host.handleMessage({{"t", "audit"}, {"action", "zapis"}, {"at", at}, {"user", "Eva"}});
    // Lies in the queried range too but has no action, so it is not stored and a single entry
    // comes back.
    host.handleMessage({{"t", "audit"}, {"user", "bez akce"}, {"at", at}});

    const nlohmann::json answer =
        reply({{"t", "auditQuery"}, {"id", "a1"}, {"from", at - 1000}, {"to", at + 1000}});
    EXPECT_EQ(answer["t"], "auditLog");
    ASSERT_EQ(answer["entries"].size(), 1u) << answer.dump();
    EXPECT_EQ(answer["entries"][0]["action"], "zapis");
    EXPECT_EQ(answer["entries"][0]["user"], "Eva");
}

} // namespace
} // namespace tarvik
