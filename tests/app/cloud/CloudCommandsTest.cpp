#include "cloud/CloudCommands.h"
#include "CloudFakeOperations.h"
#include "project/QvnProject.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::FakeCloudOperations;

QvnProject named(std::optional<std::string> name) {
    QvnProject project(QvnProject::newProjectRoot("Tarvik"));
    if (name) {
        project.root()->setAttribute(*name, "NAME");
    }
    return project;
}

TEST(CloudCommandsTest, NameComesFromTheFileElseTheProjectElseBezNazvu) {
    EXPECT_EQ(cloudNameFor(QString("/home/zak/Semafor.v2.qvn"), named("Jiný")), "Semafor.v2");
    EXPECT_EQ(cloudNameFor(QString("/home/zak/Mlýn.jzt"), named(std::nullopt)), "Mlýn");
    EXPECT_EQ(cloudNameFor(std::nullopt, named("Křižovatka")), "Křižovatka");
    EXPECT_EQ(cloudNameFor(std::nullopt, named("")), "Bez názvu");
    EXPECT_EQ(cloudNameFor(std::nullopt, named(std::nullopt)), "Bez názvu");
}

TEST(CloudCommandsTest, SaveToCloudAppliesToDocumentsOutsideTheCloudFolder) {
    EXPECT_TRUE(canSaveToCloud(true, std::nullopt));
    EXPECT_TRUE(canSaveToCloud(true, QString("/home/zak/Semafor.jzt")));
    EXPECT_FALSE(canSaveToCloud(false, std::nullopt));
    const QString copy = QString::fromStdString(
        (CloudLibrary::cloudFolder() / "0A000000-0000-4000-8000-000000000001" / "S.jzt").string());
    EXPECT_FALSE(canSaveToCloud(true, copy));
}

TEST(CloudCommandsTest, SuccessClosesTheDocumentFailureKeepsItAndOpensTheCloudWindow) {
    FakeCloudOperations operations;
    int closed = 0;
    int opened = 0;
    saveToCloud(
        operations, named(std::nullopt), std::nullopt, [&] { ++closed; }, [&] { ++opened; });
    EXPECT_EQ(operations.calls.back(), "create+open:Bez názvu");
    operations.pendingCreate(false);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(opened, 1);
    saveToCloud(
        operations, named("Semafor"), std::nullopt, [&] { ++closed; }, [&] { ++opened; });
    operations.pendingCreate(true);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(opened, 1);

    newCloudProject(operations, [&] { ++opened; });
    EXPECT_EQ(operations.calls.back(), "create+open:Nový projekt");
    operations.pendingCreate(true);
    EXPECT_EQ(opened, 1);
    newCloudProject(operations, [&] { ++opened; });
    operations.pendingCreate(false);
    EXPECT_EQ(opened, 2);
}

} // namespace
} // namespace tarvik
