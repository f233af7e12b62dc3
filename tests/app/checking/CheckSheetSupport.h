#pragma once

// A document and editor state for the checking sheets, with a project built by CheckFixture.

#include "core/checking/CheckFixture.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik::testing {

class CheckSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        document = new QvnDocument(window.get());
        state = new EditorState(window.get());
    }

    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// The document's project becomes the fixture's.
    void useProject(const CheckFixture& fixture) {
        document->project().replaceContents(*fixture.project.root());
    }

    std::unique_ptr<QWidget> window;
    QvnDocument* document = nullptr;
    EditorState* state = nullptr;
};

} // namespace tarvik::testing
