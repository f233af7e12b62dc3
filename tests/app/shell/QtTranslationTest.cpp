/*
 * Checks that Qt's own button texts turn Czech while the translator is installed and go back to
 * English once it is gone, and that a folder without the catalogue installs nothing.
 */
#include "shell/QtTranslation.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

// A new box is built on each call, because a button takes its text when it is created.
QString cancelText() {
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    return buttons.button(QDialogButtonBox::Cancel)->text();
}

TEST(QtTranslationTest, QtsOwnButtonsSpeakCzechWhenTheCatalogueIsInstalled) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_cs.qm"))) {
        GTEST_SKIP() << "no qtbase_cs.qm in " << folder.toStdString();
    }
    ASSERT_EQ(cancelText(), "Cancel");
    // The translator has no parent here, so the test owns it and decides when it goes.
    std::unique_ptr<QTranslator> translator(installQtTranslation(nullptr));
    ASSERT_NE(translator, nullptr);
    EXPECT_EQ(cancelText(), QString::fromUtf8("Zrušit"));
    // Removing it again leaves the other tests of this program with Qt's own texts.
    translator.reset();
    EXPECT_EQ(cancelText(), "Cancel");
}

TEST(QtTranslationTest, AFolderWithoutTheCatalogueChangesNothing) {
    QTemporaryDir empty;
    EXPECT_EQ(installQtTranslation(nullptr, empty.path()), nullptr);
    EXPECT_EQ(cancelText(), "Cancel");
}

} // namespace
} // namespace tarvik
