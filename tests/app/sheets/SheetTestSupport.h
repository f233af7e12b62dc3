#pragma once

#include "catalog/BlockCatalog.h"
#include "shell/QvnDocument.h"

#include <QAbstractButton>
#include <QDialog>
#include <QString>

#include <gtest/gtest.h>

namespace tarvik::test {

/// A document with one page and a helper to place blocks of a catalog type on it.
struct SheetDocument : ::testing::Test {
    QvnDocument document;
    std::string page = document.project().addPage();

    QvnModule add(const char* type, PagePoint at = {40, 40}) {
        const BlockDef* def = BlockCatalog::shared().blockOfType(type);
        EXPECT_NE(def, nullptr) << type;
        return document.project().addModule(*def, page, at);
    }
    QvnProject& project() { return document.project(); }
};

/// The button of the sheet whose text is exactly that; fails the test when there is none.
QAbstractButton* button(QWidget& sheet, const QString& text);

} // namespace tarvik::test
