/*
 * Covers the life of a document: creating, opening, editing, undoing and saving. Trees are
 * compared through their serialised text, so a difference anywhere in the project counts. The
 * tests keep apart the revision, which grows with every registered edit, undo and redo, and the
 * modified flag, which returns to false when undo reaches the saved state. Most of them start from
 * the same sample in the older format.
 */
#include "shell/QvnDocument.h"

#include "app/ShellTestSupport.h"

#include "Error.h"
#include "project/ProjectHistory.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

// open hands back a plain pointer that the caller must delete, so it is wrapped at once.
std::unique_ptr<QvnDocument> openFixture() {
    return std::unique_ptr<QvnDocument>(QvnDocument::open(test::dataFile("shell/semafor.qvn")));
}

// The native XML form is used as a fingerprint of the whole project: two equal texts mean equal
// trees.
std::string tree(QvnDocument& document) {
    return document.project().data(QvnProject::FileFormat::tarvikXML);
}

TEST(QvnDocumentTest, NewDocumentIsTheEmptySkeletonOfThisProgram) {
    QvnDocument document;
    EXPECT_EQ(document.revision(), 0);
    EXPECT_FALSE(document.filePath());
    EXPECT_TRUE(document.needsSaveAs());
    EXPECT_FALSE(document.isModified());
    EXPECT_EQ(document.displayName(), QString::fromUtf8("Bez názvu"));
    EXPECT_EQ(document.project().root()->name, "QVN_PROJ");
    EXPECT_EQ(document.project().root()->attribute("CREATED_BY"), QvnProject::creatorName());
}

TEST(QvnDocumentTest, OpensBothFormatsAndReportsTheReadersErrors) {
    auto native =
        std::unique_ptr<QvnDocument>(QvnDocument::open(test::dataFile("project/fixture.jzt")));
    EXPECT_EQ(native->project().root()->attribute("TARVIK_ID"),
              "3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    EXPECT_FALSE(native->needsSaveAs());

    auto older = openFixture();
    EXPECT_EQ(older->project().pages().size(), 4u);
    EXPECT_TRUE(older->needsSaveAs()) << "a .qvn file cannot hold everything the program keeps";
    EXPECT_EQ(older->displayName(), "semafor.qvn");

    QTemporaryDir dir;
    QFile wrongRoot(dir.filePath("b.qvn"));
    ASSERT_TRUE(wrongRoot.open(QIODevice::WriteOnly));
    // Well-formed XML with another root, so the error comes from the check of the root and must
    // name it.
    wrongRoot.write("<OTHER/>");
    wrongRoot.close();
    try {
        QvnDocument::open(wrongRoot.fileName());
        FAIL() << "a wrong root must not open";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("OTHER"), std::string::npos) << error.what();
    }
}

TEST(QvnDocumentTest, FilesThatCannotBeReadSayWhy) {
    QTemporaryDir dir;
    // A folder with the extension of a project exists but cannot be read as a file, so it needs
    // its own message, different from that of a missing file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jzt"));
    QFile text(dir.filePath("notes.jzt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Poznámky k projektu\n");
    text.close();
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"missing.jzt", "Soubor missing.jzt nelze otevřít: soubor nebo složka neexistuje"},
        {"folder.jzt", "Soubor folder.jzt nelze otevřít: je to složka, ne soubor"},
        {"notes.jzt", "Soubor není projekt Tarvik: není to JSON ani XML."},
    };
    for (const auto& c : cases) {
        try {
            QvnDocument::open(dir.filePath(c.name));
            // ADD_FAILURE lets the loop go on, so one wrong case does not hide the others.
            ADD_FAILURE() << c.name << " opened";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(QvnDocumentTest, UndoAndRedoRestoreWholeTreesAndCountRevisions) {
    auto document = openFixture();
    QSignalSpy revisions(document.get(), &QvnDocument::revisionChanged);
    const std::string original = tree(*document);

    XmlNodePtr before = document->project().root()->copy();
    // Two edits are made after a single copy and registered together, so one undo takes back both.
    document->project().addPage(std::string("Nový"));
    document->project().section("MODULES")->children.clear();
    document->registerUndo(before, QString::fromUtf8("Nový list"));
    const std::string edited = tree(*document);
    EXPECT_EQ(document->revision(), 1);
    EXPECT_TRUE(document->isModified());

    QUndoStack* stack = document->undoStack();
    EXPECT_EQ(stack->undoText(), QString::fromUtf8("Nový list"));
    // The pointer is kept to show that undo changes the contents of the root and does not replace
    // the object, so others may go on holding it.
    const XmlNodePtr root = document->project().root();
    stack->undo();
    EXPECT_EQ(tree(*document), original);
    EXPECT_EQ(document->revision(), 2);
    EXPECT_EQ(stack->redoText(), QString::fromUtf8("Nový list"));
    EXPECT_FALSE(document->isModified());
    EXPECT_EQ(document->project().root(), root) << "the root object stays";

    stack->redo();
    EXPECT_EQ(tree(*document), edited);
    EXPECT_EQ(document->revision(), 3);
    // One signal for the edit, one for the undo and one for the redo: the revision goes up on undo
    // as well, never back.
    EXPECT_EQ(revisions.count(), 3);
}

TEST(QvnDocumentTest, UndoneTreeSharesNothingWithTheLiveOne) {
    auto document = openFixture();
    XmlNodePtr before = document->project().root()->copy();
    document->project().addPage(std::string("A"));
    document->registerUndo(before, "Nový list");
    // The expected result is fixed as text before the undo, because the live tree is changed on
    // purpose before the redo.
    const std::string edited = tree(*document);

    document->undoStack()->undo();
    // Someone still holding the restored tree's pages changes them; the redo must not see it.
    document->project().pages().front().node->setAttribute(std::string("Jinak"), "CAPTION");
    document->undoStack()->redo();
    EXPECT_EQ(tree(*document), edited);
}

TEST(QvnDocumentTest, PinValuesAreNormalisedAndOnlyRealChangesAreSteps) {
    // One value typed into a pin. changes tells whether an undo step must appear, and stored is
    // the text expected afterwards. A null stored means that the block or pin does not exist and
    // the whole tree must stay as it was.
    struct Case {
        const char* text;
        std::int64_t module;
        PinRef::Side side;
        int index;
        bool changes;
        const char* stored;
    };
    // The sample holds 31 in parameter 0 of block 7, so "  0x1F " is trimmed, read as hexadecimal
    // 31 and makes no step. "1,5" becomes 1.5 with a decimal point. An empty text on the empty
    // parameter 1 changes nothing. Block 99 and the indexes 2 and -1 do not exist.
    const Case cases[] = {
        {"  0x1F ", 7, PinRef::Side::parameter, 0, false, "31"},
        {"1,5", 7, PinRef::Side::parameter, 0, true, "1.5"},
        {"2", 7, PinRef::Side::parameter, 1, true, "2"},
        {"", 7, PinRef::Side::parameter, 1, false, ""},
        {"4", 7, PinRef::Side::input, 0, true, "4"},
        {"4", 7, PinRef::Side::output, 0, true, "4"},
        {"4", 99, PinRef::Side::input, 0, false, nullptr},
        {"4", 7, PinRef::Side::parameter, 2, false, nullptr},
        {"4", 7, PinRef::Side::parameter, -1, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh document for each case keeps the revision and the step count at 0 or 1.
        auto document = openFixture();
        const std::string original = tree(*document);
        document->setPinValue(QString::fromUtf8(c.text), c.module, c.side, c.index);
        EXPECT_EQ(document->revision(), c.changes ? 1 : 0);
        EXPECT_EQ(document->undoStack()->count(), c.changes ? 1 : 0);
        if (c.stored) {
            // Values for the input and output sides are both read back from the input pins. The
            // cast of the index is harmless for -1, since that case has no stored text and takes
            // the other branch.
            auto module = document->project().module(c.module);
            const auto pins =
                c.side == PinRef::Side::parameter ? module->paramPins() : module->inputPins();
            EXPECT_EQ(pins.at(static_cast<std::size_t>(c.index)).value().value_or(""), c.stored);
        } else {
            EXPECT_EQ(tree(*document), original);
        }
    }
}

TEST(QvnDocumentTest, UndoOfAPinValueWritesTheOldTextBack) {
    auto document = openFixture();
    document->setPinValue("1,5", 7, PinRef::Side::parameter, 0);
    document->undoStack()->undo();
    // Undo gives back the text 31 from the sample, and as a change of its own it raises the
    // revision to 2.
    EXPECT_EQ(document->project().module(7)->paramPins()[0].value(), "31");
    EXPECT_EQ(document->undoStack()->redoText(), QString::fromUtf8("Změnit hodnotu"));
    EXPECT_EQ(document->revision(), 2);
    document->undoStack()->redo();
    EXPECT_EQ(document->project().module(7)->paramPins()[0].value(), "1.5");
    EXPECT_EQ(document->revision(), 3);
}

TEST(QvnDocumentTest, SavesNativeJsonWithItsIdentityAndReopens) {
    QTemporaryDir dir;
    auto document = openFixture();
    // An edit makes the document modified, so that the save has a flag to clear.
    document->setPinValue("5", 7, PinRef::Side::input, 0);
    ASSERT_TRUE(document->isModified());
    QSignalSpy moved(document.get(), &QvnDocument::filePathChanged);

    const QString path = dir.filePath("semafor.jzt");
    ASSERT_EQ(document->saveAs(path), std::nullopt);
    EXPECT_FALSE(document->isModified());
    EXPECT_EQ(document->filePath(), path);
    EXPECT_FALSE(document->needsSaveAs());
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(document->revision(), 1) << "saving is no change";

    // The saved project carries an identity in its root. The same value must appear in the file
    // and is the key to its stored versions further down.
    const auto id = document->project().root()->attribute("TARVIK_ID");
    ASSERT_TRUE(id);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // An opening brace tells the native JSON from the XML the sample was read from.
    EXPECT_TRUE(bytes.trimmed().startsWith('{'));
    EXPECT_TRUE(bytes.contains(QByteArray::fromStdString(*id)));

    auto reopened = std::unique_ptr<QvnDocument>(QvnDocument::open(path));
    EXPECT_EQ(tree(*reopened), tree(*document));
    EXPECT_EQ(reopened->project().module(7)->inputPins()[0].value(), "5");

    // A second save without changes stores no second version.
    ASSERT_EQ(document->saveAs(path), std::nullopt);
    EXPECT_EQ(ProjectHistory::shared().versions(*id).size(), 1u);
}

TEST(QvnDocumentTest, FailedSaveKeepsTheDocumentAsItWas) {
    QTemporaryDir dir;
    auto document = openFixture();
    document->setPinValue("5", 7, PinRef::Side::input, 0);
    // The folder is missing, so nothing can be written. The error is returned, not thrown, and
    // names the file without its folder.
    const auto error = document->saveAs(dir.filePath("missing-folder/semafor.jzt"));
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, QString::fromUtf8("Projekt nelze uložit do semafor.jzt: soubor nebo složka "
                                        "neexistuje"));
    EXPECT_TRUE(document->isModified());
    // The path of the failed save must not be taken over, or the next plain save would go to the
    // wrong place.
    EXPECT_TRUE(document->filePath()->endsWith("semafor.qvn"));
}

} // namespace
} // namespace tarvik
