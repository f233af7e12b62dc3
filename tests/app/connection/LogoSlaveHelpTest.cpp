/*
 * Checks the help for setting up a LOGO! against this computer. Addresses go through
 * usableAddresses into steps, which gives four texts, and the view shows these as numbered labels.
 */
#include "connection/LogoSlaveHelp.h"
#include "connection/LogoSlaveHelpView.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(LogoSlaveHelpTest, MasterStepNamesThePreferredAddressAndTheOthers) {
    const struct {
        std::vector<std::string> system;
        std::string step;
    } cases[] = {
        {{}, "IP mastera = IP tohoto počítače."},
        {{"127.0.0.1", "169.254.3.7"}, "IP mastera = IP tohoto počítače."},
        {{"10.0.0.5"}, "IP mastera = IP tohoto počítače: 10.0.0.5."},
        {{"10.0.0.5", "192.168.1.20"},
         "IP mastera = IP tohoto počítače: 192.168.1.20 (počítač má i 10.0.0.5)."},
        {{"127.0.0.1", "10.0.0.5", "169.254.3.7", "172.16.0.2"},
         "IP mastera = IP tohoto počítače: 10.0.0.5 (počítač má i 172.16.0.2)."},
        {{"192.168.1.20", "192.168.1.20"}, "IP mastera = IP tohoto počítače: 192.168.1.20."},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> steps =
            LogoSlaveHelp::steps(LogoSlaveHelp::usableAddresses(c.system));
        ASSERT_EQ(steps.size(), 4u);
        EXPECT_EQ(steps[2], c.step);
    }
}

TEST(LogoSlaveHelpTest, LocalAddressesLeaveOutLoopbackAndLinkLocal) {
    // The result depends on the computer running the test, so only the excluded ranges are
    // checked.
    for (const std::string& address : LogoSlaveHelp::localIPv4Addresses()) {
        EXPECT_FALSE(address.starts_with("127.")) << address;
        EXPECT_FALSE(address.starts_with("169.254.")) << address;
    }
}

TEST(LogoSlaveHelpTest, ViewNumbersTheStepsAndLetsThemBeCopied) {
    LogoSlaveHelpView view({"10.0.0.5"});
    // The labels are found by their object name, and the view puts the number before each text.
    const QList<QLabel*> steps = view.findChildren<QLabel*>(QStringLiteral("step"));
    ASSERT_EQ(steps.size(), 4);
    EXPECT_EQ(steps[0]->text(), QStringLiteral("1. Esc ▸ Stop (když LOGO! běží)."));
    EXPECT_EQ(steps[2]->text(), QStringLiteral("3. IP mastera = IP tohoto počítače: 10.0.0.5."));
    EXPECT_TRUE(steps[3]->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(steps[3]->wordWrap());
}

} // namespace
} // namespace tarvik
