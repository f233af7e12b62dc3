/*
 * Runs small shell scripts in place of the flashing tool and checks what the runner makes of their
 * output, exit status and start. The fixture writes each script to a temporary folder, and the
 * script leaves its arguments in a second file there, so a test can tell both whether the tool ran
 * and with what. One test skips processes and feeds raw bytes straight to the output handler.
 * Since runs are asynchronous, the others wait for the runner to go idle before reading its
 * result, progress and log.
 */
#include "connection/FlashToolRunner.h"

#include "ConnectionTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using connection_test::eventually;

class FlashToolRunnerTest : public ::testing::Test {
protected:
    /// A tool that records its arguments, prints the text and exits with the status.
    QString tool(const QByteArray& output, int status) {
        const QString path = folder.filePath(QStringLiteral("tool"));
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // The output becomes the format string of the shell's printf, so callers write \\n for a
        // newline and %% for a percent sign. One argument goes on each line of argv, which shows
        // whether an argument with a space or a star arrived unsplit and unexpanded.
        script.write("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" +
                     folder.filePath(QStringLiteral("argv")).toUtf8() + "'; done\nprintf '" +
                     output + "'\nprintf 'chyba' >&2\nexit " + QByteArray::number(status) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // A missing file gives an empty list, which means the tool has not run. After a run the list
    // ends with an empty string, because the last line also ends in a newline.
    QStringList argv() {
        QFile file(folder.filePath(QStringLiteral("argv")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n')
                                              : QStringList();
    }
    bool ends(FlashToolRunner& runner) {
        return eventually([&runner] { return !runner.running(); });
    }

    QTemporaryDir folder;
};

TEST_F(FlashToolRunnerTest, OutputLinesAndProgress) {
    // Progress comes only from lines of the "Writing" kind with a percentage, and those stay out
    // of the log; 150 % is held at 1.0. Blank lines and lines that are not valid UTF-8 are
    // dropped, as with the lone \xC3 before "tení".
    const struct {
        std::vector<QByteArray> chunks;
        QStringList log;
        double progress;
    } cases[] = {
        {{"Writing at 0x00010000... (45 %)\n"}, {}, 0.45},
        {{"Writing at 0x00010000... (150%)\n"}, {}, 1.0},
        {{"Writing flash\n"}, {"Writing flash"}, 0},
        {{"Reading 45 %\n", "   \n"}, {"Reading 45 %"}, 0},
        {{"  one\t\r\ntwo\n"}, {"one", "two"}, 0},
        {{"Wri", "ting 12.5% \nna", "\xC4", "\x8D", "\xC3tení\n"}, {}, 0.125},
        {{"\xFF\xFE\nčtení\n"}, {"čtení"}, 0},
    };
    for (const auto& c : cases) {
        FlashToolRunner runner;
        for (const QByteArray& chunk : c.chunks) {
            runner.handleOutput(chunk);
        }
        EXPECT_EQ(runner.log(), c.log) << c.chunks.front().toStdString();
        EXPECT_DOUBLE_EQ(runner.progress(), c.progress) << c.chunks.front().toStdString();
    }
    // The two bytes of "č", C4 and 8D, arrive in separate chunks, so decoding each chunk alone
    // would lose the character.
    FlashToolRunner cut;
    cut.handleOutput("na\xC4");
    cut.handleOutput("\x8Dten\xC3\xAD\n");
    EXPECT_EQ(cut.log(), QStringList{QStringLiteral("načtení")}) << "a cut character waits";
}

TEST_F(FlashToolRunnerTest, RunsAfterThePortIsFreeAndReportsTheExit) {
    std::function<void()> pending;
    // The runner hands over a callback to call once the port is released. Keeping it in pending
    // lets the test decide when that happens.
    FlashToolRunner runner([&pending](std::function<void()> released) { pending = released; });
    runner.runTool(tool("Hotovo\\nWriting (50 %%)\\nposledni", 0),
                   {QStringLiteral("--port"), QStringLiteral("a b"), QStringLiteral("*")});
    EXPECT_TRUE(runner.running());
    QTest::qWait(50);
    EXPECT_TRUE(argv().isEmpty()) << "nothing starts while the port is held";
    pending();
    ASSERT_TRUE(ends(runner));
    EXPECT_EQ(argv().mid(0, 3),
              (QStringList{QStringLiteral("--port"), QStringLiteral("a b"), QStringLiteral("*")}));
    EXPECT_EQ(runner.finished(), true);
    EXPECT_DOUBLE_EQ(runner.progress(), 1.0);
    // Standard error joins the same log: "posledni" has no newline, so "chyba" continues its line.
    // The 50 % line is missing because it only moved the progress.
    EXPECT_EQ(runner.log(),
              (QStringList{QStringLiteral("Hotovo"), QStringLiteral("poslednichyba")}))
        << "the unfinished last line comes before the result";
}

TEST_F(FlashToolRunnerTest, FailuresGoToTheHookOrGiveTheRedResult) {
    FlashToolRunner runner;
    int asked = 0;
    runner.runTool(tool("", 2), {}, [&asked](bool succeeded) {
        EXPECT_FALSE(succeeded);
        return ++asked == 1; // the first failure is taken over
    });
    ASSERT_TRUE(eventually([&asked] { return asked == 1; }));
    EXPECT_TRUE(runner.running()) << "the hook starts the next run";
    // Here asked becomes 2, so the hook returns false and declines the failure; the runner then
    // ends with a failed result.
    runner.runTool(tool("", 3), {}, [&asked](bool) { return ++asked == 1; });
    ASSERT_TRUE(ends(runner));
    EXPECT_EQ(runner.finished(), false);

    // A program that cannot be started must still end the run, with a single log line giving the
    // reason.
    FlashToolRunner missing;
    missing.runTool(folder.filePath(QStringLiteral("none")), {});
    ASSERT_TRUE(ends(missing));
    EXPECT_EQ(missing.finished(), false);
    EXPECT_DOUBLE_EQ(missing.progress(), 0);
    ASSERT_EQ(missing.log().size(), 1);
    EXPECT_TRUE(missing.log().front().startsWith(QStringLiteral("Nelze spustit esptool: ")));
}

} // namespace
} // namespace tarvik
