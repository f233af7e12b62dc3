/*
 * Drives the share sheet through its buttons, fields and methods against fake operations, which
 * log calls as text and keep the callbacks. A test acts on the sheet, checks the logged call and
 * the state while waiting, then runs the kept callback with a result or a failure and checks what
 * the sheet shows. Records of the project reach the sheet separately, through renew.
 */
#include "cloud/CloudShareSheet.h"
#include "CloudFakeOperations.h"
#include "Error.h"
#include "service/TarvikIDError.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::answer;
using test::FakeCloudOperations;
using Member = TarvikIDClient::CloudMember;

Member member(std::string email, std::string role, bool active = true) {
    return {std::move(email), std::move(role), active, {}};
}

// Members are destroyed in reverse order, so the sheet goes before the operations it was built
// with. The project starts without a link.
struct ShareFixture : ::testing::Test {
    FakeCloudOperations operations;
    TarvikIDClient::CloudProject project;
    std::unique_ptr<CloudShareSheet> sheet;

    ShareFixture() {
        project.id = "P";
        project.name = "Semafor";
        sheet = std::make_unique<CloudShareSheet>(project, operations);
        sheet->show();
        // Showing the sheet asked for the members; the tests answer what they start.
        EXPECT_EQ(operations.calls, std::vector<std::string>{"members:P"});
        // Only the log is emptied. The opening request for members stays unanswered in
        // pendingMembers, so a test's own request is the one at the back.
        operations.calls.clear();
    }
    // Finds a button by its exact present text, hidden ones included, and gives null if there is
    // none. A button whose text changes must be looked up again under the new text.
    QPushButton* button(const QString& text) const {
        for (auto* b : sheet->findChildren<QPushButton*>()) {
            if (b->text() == text) {
                return b;
            }
        }
        return nullptr;
    }
    // A hidden label that still holds the text does not count.
    bool shows(const QString& text) const {
        for (auto* label : sheet->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == text) {
                return true;
            }
        }
        return false;
    }
    // Answers the newest request; one must be pending. The callback leaves the list before it
    // runs, so a request it starts can be added without disturbing the one being answered.
    void answerMembers(std::vector<Member> members) {
        auto done = std::move(operations.pendingMembers.back().second);
        operations.pendingMembers.pop_back();
        done(answer(std::move(members)));
    }
};

TEST_F(ShareFixture, InvitationSendsTheTrimmedAddressAndEmptiesTheFieldAfterwards) {
    EXPECT_TRUE(shows("Sdílet „Semafor“"));
    auto* email = sheet->findChild<QLineEdit*>();
    // There is no @ in this text, so the button stays disabled, and the Return key must not get
    // round that.
    QTest::keyClicks(email, "zak.skola.cz");
    EXPECT_FALSE(button("Pozvat")->isEnabled());
    QTest::keyClick(email, Qt::Key_Return);
    EXPECT_TRUE(operations.calls.empty());

    email->setText(" \tjana@skola.cz\n ");
    EXPECT_TRUE(button("Pozvat")->isEnabled());
    sheet->setEdit(true);
    button("Pozvat")->click();
    EXPECT_EQ(operations.calls, std::vector<std::string>{"add:P:jana@skola.cz:edit"});
    EXPECT_TRUE(sheet->working());
    // The address is still valid here; it is the running request that disables the button and
    // prevents a second invitation.
    EXPECT_FALSE(button("Pozvat")->isEnabled());
    answerMembers({member("jana@skola.cz", "edit")});
    EXPECT_FALSE(sheet->working());
    EXPECT_EQ(email->text(), "");
    EXPECT_EQ(sheet->members().size(), 1u);
}

TEST_F(ShareFixture, AFailedInvitationKeepsTheAddressAndShowsTheMessage) {
    sheet->setEmail("jana@skola.cz");
    sheet->invite();
    auto done = std::move(operations.pendingMembers.back().second);
    done(test::failure<std::vector<Member>>(
        std::make_exception_ptr(TarvikIDError(400, "bad_email", "Adresa nevypadá jako e-mail."))));
    EXPECT_EQ(sheet->problem(), "Adresa nevypadá jako e-mail.");
    EXPECT_TRUE(shows("Adresa nevypadá jako e-mail."));
    // The field is emptied on success alone, so a mistyped address can be corrected instead of
    // typed again.
    EXPECT_EQ(sheet->findChild<QLineEdit*>()->text(), "jana@skola.cz");
    EXPECT_FALSE(sheet->working());
}

TEST_F(ShareFixture, MemberRowsRolesAndRemoval) {
    // With no member known the box is hidden; it appears with the first row and goes again with
    // the last.
    EXPECT_FALSE(sheet->findChild<QWidget*>("memberBox")->isVisible());
    sheet->loadMembers();
    answerMembers({member("a@skola.cz", "edit"), member("b@skola.cz", "owner", false)});
    EXPECT_TRUE(sheet->findChild<QWidget*>("memberBox")->isVisible());
    const auto roles = sheet->findChildren<QToolButton*>("memberRole");
    ASSERT_EQ(roles.size(), 2);
    EXPECT_EQ(roles[0]->text(), "Úpravy");
    // The role "owner" gets the reading text too; of the two rows just "edit" is shown as editing.
    EXPECT_EQ(roles[1]->text(), "Čtení");
    // The role a member already has is still sent, and the answer replaces the list.
    roles[0]->menu()->actions()[1]->trigger();
    // The menu's second action stands for editing. A change of role goes out as the same add call
    // as an invitation.
    EXPECT_EQ(operations.calls.back(), "add:P:a@skola.cz:edit");
    answerMembers({member("a@skola.cz", "edit")});
    EXPECT_EQ(sheet->members().size(), 1u);
    sheet->findChild<QToolButton*>("memberRemove")->click();
    EXPECT_EQ(operations.calls.back(), "remove:P:a@skola.cz");
    answerMembers({});
    EXPECT_FALSE(sheet->findChild<QWidget*>("memberBox")->isVisible());
}

TEST_F(ShareFixture, LoadFailureShowsOnlyTheServicesMessage) {
    sheet->loadMembers();
    operations.pendingMembers.back().second(test::failure<std::vector<Member>>(
        std::make_exception_ptr(TarvikIDError(401, "signed_out", "Přihlas se k Tarvik ID."))));
    EXPECT_EQ(sheet->problem(), "Přihlas se k Tarvik ID.");
    sheet->loadMembers();
    operations.pendingMembers.back().second(
        test::failure<std::vector<Member>>(std::make_exception_ptr(Error("jiná chyba"))));
    // An error of another type does not show its own text, and it also clears the message left by
    // the failure before it.
    EXPECT_FALSE(sheet->problem());
}

TEST_F(ShareFixture, CreatingALinkCopiesItAtOnceAndRevokingBringsTheButtonBack) {
    EXPECT_TRUE(button("Vytvořit odkaz")->isVisible());
    EXPECT_FALSE(button("Zrušit sdílení")->isVisible());
    button("Vytvořit odkaz")->click();
    EXPECT_TRUE(sheet->working());
    operations.pendingLink(QString("https://tarvik.cz/p/abc"));
    EXPECT_FALSE(sheet->working());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://tarvik.cz/p/abc");
    // The link is shown from the answer itself, before any renewed record arrives.
    EXPECT_TRUE(shows("https://tarvik.cz/p/abc"));
    EXPECT_TRUE(button("Zkopírováno"));
    EXPECT_FALSE(button("Vytvořit odkaz")->isVisible());

    button("Zrušit sdílení")->click();
    operations.pendingRevoke();
    // The answer to a revocation carries no record. It resets the copied mark; the button for a
    // new link is checked after renew.
    EXPECT_FALSE(sheet->copied());
    // The window renews the record, which no longer has a link.
    sheet->renew(project, {project});
    EXPECT_TRUE(button("Vytvořit odkaz")->isVisible());
}

TEST_F(ShareFixture, AFailedCreationLeavesThePasteboardAlone) {
    // The clipboard outlives a single test, so it gets a known text first.
    QGuiApplication::clipboard()->setText("jiné");
    sheet->createLink();
    operations.pendingLink(std::nullopt);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "jiné");
    EXPECT_FALSE(sheet->copied());
    EXPECT_FALSE(sheet->working());
}

TEST_F(ShareFixture, TheLibrarysLinkWinsOverTheSheetsRecord) {
    TarvikIDClient::CloudProject listed = project;
    listed.shareURL = "https://tarvik.cz/p/knihovna";
    // The first argument is the sheet's own record, the second the library's list. The link is in
    // one of them at a time: here the list supplies it, below the sheet's record does.
    sheet->renew(project, {listed});
    EXPECT_EQ(sheet->link(), "https://tarvik.cz/p/knihovna");
    TarvikIDClient::CloudProject own = project;
    own.shareURL = "https://tarvik.cz/p/vlastni";
    sheet->renew(own, {project});
    EXPECT_EQ(sheet->link(), "https://tarvik.cz/p/vlastni");
    // This link has not been copied yet, so the button offers copying.
    EXPECT_TRUE(button("Kopírovat"));
    button("Kopírovat")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://tarvik.cz/p/vlastni");
    EXPECT_TRUE(button("Zkopírováno"));
}

} // namespace
} // namespace tarvik
