/*
 * Loads the page served by a document's LAN server into a real web engine view and checks what a
 * viewer sees while connecting, unlocking control and losing the server. The fixture prepares the
 * page and its PIN, open() starts the server and points the view at it, and evaluate() reads the
 * page back through scripts. The page changes in its own time, by polling and posting, so the
 * tests repeat their scripts until the expected state appears.
 */
#include "visualisation/OrvaneLanServer.h"

#include "app/ControlledEditorState.h"
#include "app/connection/ConnectionTestSupport.h"
#include "connection/BoardConnections.h"
#include "shell/QvnDocument.h"
#include "visualisation/OrvaneRemoteControl.h"
#include "visualisation/OrvaneRemoteHub.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarvik {
namespace {

using connection_test::eventually;

/// remote.html as a browser on the network gets it: from the document's LAN server on
/// loopback, polling it and posting to it.
class OrvaneRemotePageWebEngineTest : public ::testing::Test {
protected:
    // The element is bound to module 1, but the fixture adds no such block and starts no
    // simulation, so there is no value to show. The PIN is set before the server starts, so the
    // page offers control from the beginning.
    OrvaneRemotePageWebEngineTest() {
        const std::string doc =
            R"({"pages":[{"id":"p","elements":[{"id":"v","type":"value","x":0,"y":0,"w":80,)"
            R"("h":30,"binding":{"module":1,"pin":0}}]}]})";
        document.project().setOrvaneDocument(std::vector<std::uint8_t>(doc.begin(), doc.end()));
        OrvaneRemoteControl::set(document, OrvaneRemoteHub::Control::forPin("4321"));
    }
    ~OrvaneRemotePageWebEngineTest() override {
        // The view goes first and takes the page and its profile with it, so nothing polls the
        // server any more when it stops.
        view.reset();
        OrvaneLanServer::stop(document);
        connections.stopAll();
    }
    void open() {
        OrvaneLanServer& server =
            OrvaneLanServer::start(document, state, connections, QStringLiteral("127.0.0.1"));
        // The URL below is built from the port the server reports, so a port of 0 would leave
        // nothing to load.
        ASSERT_NE(server.port(), 0);
        view = std::make_unique<QWebEngineView>();
        page = new QWebEnginePage(new QWebEngineProfile(view.get()), view.get());
        view->setPage(page);
        view->resize(600, 400);
        view->show();
        page->load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.port())));
    }
    QVariant evaluate(const QString& script) {
        // The script's result arrives in a callback while events are processed. The optional tells
        // "no answer yet" from an answer that is itself an empty QVariant, such as that of a
        // script without a value.
        std::optional<QVariant> result;
        page->runJavaScript(script, [&](const QVariant& value) { result = value; });
        EXPECT_TRUE(eventually([&] { return result.has_value(); })) << script.toStdString();
        return result.value_or(QVariant());
    }
    QString remoteText() {
        // textContent joins the texts of all nested elements without separators, which is why the
        // expected strings run together, as in "OvládatOdemknoutšpatný PIN".
        return evaluate(QStringLiteral("document.getElementById('remote').textContent")).toString();
    }

    QvnDocument document;
    test::ControlledEditorState state;
    connection_test::TemporarySettings settings;
    BoardConnections connections{settings.store, state.sim(), document};
    std::unique_ptr<QWebEngineView> view;
    QWebEnginePage* page = nullptr;
};

TEST_F(OrvaneRemotePageWebEngineTest, TheViewerDrawsTheDocumentAndUnlocksWithThePin) {
    open();
    ASSERT_TRUE(eventually([&] {
        return evaluate(QStringLiteral("!!document.querySelector('[data-id=\"v\"]')")).toBool();
    })) << "the load came through the poll";
    // The dash stands in the place of a value, since nothing is simulated here.
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('[data-id=\"v\"]').textContent"))
                  .toString(),
              QStringLiteral("–"));
    ASSERT_TRUE(eventually([&] { return remoteText().startsWith(QStringLiteral("Ovládat")); }));

    struct Case {
        const char* pin;
        const char* shown;
    };
    // The wrong PIN goes first: the second round then also proves that a failed attempt leaves the
    // form usable.
    for (const Case& c :
         {Case{"0000", "OvládatOdemknoutšpatný PIN"}, Case{"4321", "Ovládání povoleno"}}) {
        // The braces keep the constant pin local, so the script can run twice in the same page
        // without a redeclaration error. The last expression, pin.type, becomes the script's
        // result. requestSubmit() raises the submit event as a user's click would, whereas
        // submit() would bypass the page's handler.
        EXPECT_EQ(evaluate(QStringLiteral("{ document.querySelector('#remote button').click();"
                                          " const pin = document.querySelector('#remote input');"
                                          " pin.value = '%1'; pin.form.requestSubmit(); pin.type }")
                               .arg(QLatin1String(c.pin)))
                      .toString(),
                  QStringLiteral("password"))
            << "the PIN is never shown as typed";
        EXPECT_TRUE(eventually([&] { return remoteText() == QString::fromUtf8(c.shown); }))
            << c.pin << ": " << remoteText().toStdString();
    }
}

TEST_F(OrvaneRemotePageWebEngineTest, AFailedPollShowsTheLostConnection) {
    open();
    ASSERT_TRUE(eventually([&] {
        return evaluate(QStringLiteral("!!document.querySelector('[data-id=\"v\"]')")).toBool();
    }));
    // Checked while the server still answers, so that the notice seen later can only come from
    // stopping it.
    EXPECT_TRUE(evaluate(QStringLiteral("document.getElementById('lost').hidden")).toBool());
    // The loaded page stays in the view and keeps running its scripts, so it can still be asked
    // after its server is gone.
    OrvaneLanServer::stop(document);
    EXPECT_TRUE(eventually([&] {
        return !evaluate(QStringLiteral("document.getElementById('lost').hidden")).toBool();
    }));
}

} // namespace
} // namespace tarvik
