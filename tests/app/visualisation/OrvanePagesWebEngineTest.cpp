/*
 * Drives the shipped visualisation page in a live web view and judges it by its DOM and by the
 * messages it posts. open() stores a document in the project, shows the view, waits until the page
 * has drawn it and then wraps the page's post function so that messages are logged too. After that
 * receive() plays the host's part and postsOf() collects what an action made the page send, both
 * going through evaluate(). The last three tests use the editing page, where two of them follow a
 * change through the coordinator into the project.
 */
#include "visualisation/OrvaneWebView.h"

#include "app/ControlledEditorState.h"
#include "app/connection/ConnectionTestSupport.h"
#include "connection/BoardConnections.h"
#include "shell/QvnDocument.h"
#include "simulation/SimulationController.h"
#include "visualisation/OrvaneCoordinator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

using connection_test::eventually;

// Text that is not a JSON object gives an empty object, so a bad message shows up as a failed
// comparison.
QJsonObject parsed(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}
// The result doubles as a JavaScript object literal, which is how the tests paste it into scripts.
QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
/// A "load" as the host sends it, with whatever further keys the case needs.
QString loadMessage(const QString& doc, const char* mode, QJsonObject more = {}) {
    // Inserting replaces a key of the same name, so the three set here win over any in `more`.
    // `doc` goes in as a string holding JSON, not as a nested object.
    more.insert(QStringLiteral("t"), QStringLiteral("load"));
    more.insert(QStringLiteral("mode"), QLatin1String(mode));
    more.insert(QStringLiteral("doc"), doc);
    return compact(more);
}

/// The application's own host.html in a real web view, watched through what it posts.
class OrvanePagesWebEngineTest : public ::testing::Test {
protected:
    ~OrvanePagesWebEngineTest() override {
        // The view goes first, because it was built on the connections that are stopped next.
        view.reset();
        connections.stopAll();
    }

    /// Opens the page on a document; a window of its own (`forceRun`) shows it running, the
    /// project window without a simulation edits it.
    void open(const std::string& doc, bool forceRun) {
        // Stored before the view exists, so the page's first load already carries this document.
        document.project().setOrvaneDocument(std::vector<std::uint8_t>(doc.begin(), doc.end()));
        view = std::make_unique<OrvaneWebView>(document, state, connections, forceRun,
                                               OrvaneWebView::Pages::shipped());
        view->resize(800, 500);
        view->show();
        // A failed ASSERT in a helper leaves only the helper; the calling test would still go on.
        ASSERT_TRUE(view->hasPage());
        ASSERT_TRUE(eventually([&] { return view->coordinator().isReady(); }));
        // A ready coordinator does not yet mean a drawn page, so the first element in the DOM is
        // waited for as well.
        ASSERT_TRUE(eventually([&] { return query("!!document.querySelector('.element')"); }));
        // From here on every post is also kept in window.posted.
        evaluate(QStringLiteral(
            "window.posted = []; (function (b) { const post = b.post;"
            " b.post = function (t) { window.posted.push(JSON.parse(t)); return post.call(b, t); };"
            " })(Orvane.bridge); true"));
    }
    // Turns the asynchronous call into a plain one by running the event loop until the page has
    // replied. Without a reply the check fails and an empty QVariant comes back, which reads as
    // false or as empty text.
    QVariant evaluate(const QString& script) {
        std::optional<QVariant> result;
        view->evaluate(script, [&](const QVariant& value) { result = value; });
        EXPECT_TRUE(eventually([&] { return result.has_value(); })) << script.toStdString();
        return result.value_or(QVariant());
    }
    bool query(const char* script) { return evaluate(QString::fromUtf8(script)).toBool(); }
    QString textOf(const QString& id) {
        return evaluate(
                   QStringLiteral("document.querySelector('[data-id=\"%1\"]').textContent").arg(id))
            .toString();
    }
    // The message is pasted in without quotes, so the page receives an object and not a string.
    // The closing `true` gives the script a plain result.
    void receive(const QString& message) {
        evaluate(QStringLiteral("Orvane.receive(%1); true").arg(message));
    }
    /// Runs an action in the page and gives what it posted meanwhile.
    QJsonArray postsOf(const QString& action) {
        // Empties the log first, so posts from earlier steps do not count. An action that throws
        // never reaches its closing `true` and fails the next check. The log is then fetched as
        // JSON text, which crosses from the page as a simple string.
        evaluate(QStringLiteral("window.posted = []; true"));
        EXPECT_TRUE(evaluate(action + QStringLiteral("; true")).toBool()) << action.toStdString();
        return QJsonDocument::fromJson(
                   evaluate(QStringLiteral("JSON.stringify(window.posted)")).toString().toUtf8())
            .array();
    }
    // `target` is a JavaScript expression and not a selector, so `window` works as well as an
    // element. The event bubbles, so a handler on an enclosing element hears it too.
    static QString pointer(const QString& target, const char* type, int x = 0, int y = 0) {
        return QStringLiteral("%1.dispatchEvent(new PointerEvent('%2', {bubbles: true, clientX: "
                              "%3, clientY: %4}))")
            .arg(target, QLatin1String(type))
            .arg(x)
            .arg(y);
    }

    QvnDocument document;
    test::ControlledEditorState state;
    connection_test::TemporarySettings settings;
    BoardConnections connections{settings.store, state.sim(), document};
    std::unique_ptr<OrvaneWebView> view;
};

// A binding with module and pin goes by the key "module.pin" in messages, such as "5.0", and one
// with a tag by "tag:Hladina". Elements v and t show values, b, c and m take input, and x and z
// carry markup that must not come alive.
constexpr const char* runDocument = R"({"pages":[{"id":"p1","name":"Hala","elements":[
  {"id":"v","type":"value","x":10,"y":10,"w":100,"h":30,"binding":{"module":5,"pin":0}},
  {"id":"t","type":"value","x":10,"y":50,"w":100,"h":30,"binding":{"tag":"Hladina"}},
  {"id":"b","type":"button","x":10,"y":90,"w":100,"h":30,"props":{"mode":"set","value":7},
   "binding":{"module":5,"pin":1}},
  {"id":"c","type":"checkbox","x":10,"y":130,"w":100,"h":30,"binding":{"module":5,"pin":2}},
  {"id":"m","type":"button","x":10,"y":170,"w":100,"h":30,"binding":{"module":5,"pin":3}},
  {"id":"x","type":"text","x":10,"y":210,"w":300,"h":30,
   "props":{"text":"<img src=x onerror=\"window.hacked=1\">"}},
  {"id":"z","type":"dial9000","x":10,"y":250,"w":100,"h":30,"props":{"text":"<b>z</b>"}}]}]})";

TEST_F(OrvanePagesWebEngineTest, BoundTextsFollowValuesAndOnlyWritableKeysTakeInput) {
    open(runDocument, true);
    EXPECT_EQ(textOf("v"), QStringLiteral("–")) << "nothing arrived yet";
    // A null value looks the same as one that never arrived: both show the dash.
    receive(QStringLiteral(R"({"t":"values","values":{"5.0":12.5,"tag:Hladina":null}})"));
    EXPECT_EQ(textOf("v"), QStringLiteral("12.5"));
    EXPECT_EQ(textOf("t"), QStringLiteral("–"));
    // A values message is the complete state, not an update of the last one, so leaving out 5.0
    // clears what v showed.
    receive(QStringLiteral(R"({"t":"values","values":{"tag:Hladina":3}})"));
    EXPECT_EQ(textOf("v"), QStringLiteral("–")) << "a key missing from the message";
    EXPECT_EQ(textOf("t"), QStringLiteral("3"));

    const QString clickButton =
        QStringLiteral("document.querySelector('[data-id=\"b\"] button').click()");
    const QString clickBox =
        QStringLiteral("document.querySelector('[data-id=\"c\"] input').click()");
    EXPECT_TRUE(postsOf(clickButton).isEmpty()) << "not writable yet";
    receive(QStringLiteral(R"({"t":"writable","keys":["5.1"]})"));
    // Button b has the mode "set", so a click writes its configured 7 whatever the variable holds
    // now.
    const QJsonArray written = postsOf(clickButton);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.at(0).toObject(),
              parsed(QStringLiteral(R"({"t":"write","key":"5.1","value":7})")));
    // The box is bound to 5.2, while the list just received holds 5.1 alone.
    EXPECT_TRUE(postsOf(clickBox).isEmpty()) << "the checkbox's key is not writable";

    // A new load re-draws the page and announces nothing again.
    const QJsonArray again =
        postsOf(QStringLiteral("Orvane.receive(%1)")
                    .arg(loadMessage(QString::fromUtf8(runDocument), "run",
                                     {{QStringLiteral("theme"), QStringLiteral("dark")}})));
    EXPECT_TRUE(again.isEmpty());
    EXPECT_EQ(evaluate(QStringLiteral("document.documentElement.dataset.theme")).toString(),
              QStringLiteral("dark"));
}

// Thousands of elements take values ten times a second: the page writes only where what an
// element shows changed, and writing a value keeps what else the element holds.
TEST_F(OrvanePagesWebEngineTest, ValuesTouchOnlyTheElementsWhoseShownValueChanged) {
    // The elements are chosen so that a new value need not change the picture: `rounded` shows no
    // decimals, `lamp` has two states, and `group` holds a child beside its own value.
    open(R"({"pages":[{"id":"p","elements":[
      {"id":"rounded","type":"value","props":{"decimals":0},"binding":{"module":1,"pin":0}},
      {"id":"moved","type":"value","binding":{"module":1,"pin":1}},
      {"id":"group","type":"value","binding":{"module":1,"pin":2},
       "children":[{"id":"inner","type":"text","props":{"text":"uvnitř"}}]},
      {"id":"lamp","type":"lamp","binding":{"module":1,"pin":3}},
      {"id":"bar","type":"bar","w":100,"h":10,"binding":{"module":1,"pin":4}}]}]})",
         true);
    // Sets the starting picture before anything is watched, so that the first drawing of the
    // values is not counted as a change.
    receive(
        QStringLiteral(R"({"t":"values","values":{"1.0":4.2,"1.1":1,"1.2":5,"1.3":1,"1.4":50}})"));
    // The group's own value and the child's text are both in its textContent, so this shows that
    // writing the 5 left the child in place.
    EXPECT_EQ(textOf(QStringLiteral("group")), QStringLiteral("5uvnitř"));

    // takeRecords() fetches the changes at once, which is why the observer's callback is empty; it
    // also means the page must update the DOM before receive returns. A change to a text node is
    // traced through its parent to the enclosing element, and the Set drops repeated ids. The
    // outer braces keep the constants out of later scripts, and the last expression is the result.
    const QString touched = evaluate(QStringLiteral(R"({
        const watch = new MutationObserver(() => {});
        watch.observe(document.getElementById('stage'),
                      {subtree: true, childList: true, characterData: true, attributes: true});
        Orvane.receive({t: 'values', values: {'1.0': 4.4, '1.1': 2, '1.2': 5, '1.3': 7,
                                              '1.4': 50}});
        const ids = watch.takeRecords().map((r) =>
            (r.target.nodeType === 1 ? r.target : r.target.parentNode).closest('.element')
                .dataset.id);
        watch.disconnect();
        [...new Set(ids)].join(',') })"))
                                .toString();
    EXPECT_EQ(touched, QStringLiteral("moved"))
        << "4.4 still shows 4, 5 stays 5, 7 keeps the lamp lit and 50 the bar's fill";
    EXPECT_EQ(textOf(QStringLiteral("moved")), QStringLiteral("2"));
    EXPECT_EQ(textOf(QStringLiteral("group")), QStringLiteral("5uvnitř"));
}

// Every kind of element that shows a value follows the messages: texts with their label and
// unit, a gauge's reading and turn, table cells, a lamp's colours, and two elements on one key.
TEST_F(OrvanePagesWebEngineTest, EveryShownValueFollowsTheValuesMessages) {
    // `label` and `same` share the key 2.0, so one value must reach both, each in its own format.
    // The table mixes a pin and a tag in its rows.
    open(R"({"pages":[{"id":"p","elements":[
      {"id":"label","type":"text","props":{"text":"Teplota","suffix":"°C","decimals":1},
       "binding":{"module":2,"pin":0}},
      {"id":"same","type":"value","binding":{"module":2,"pin":0}},
      {"id":"gauge","type":"gauge","props":{"max":200},"binding":{"module":2,"pin":1}},
      {"id":"table","type":"table","props":{"rows":[{"name":"A","binding":{"module":2,"pin":2}},
       {"name":"B","binding":{"tag":"Hladina"}}]}},
      {"id":"lamp","type":"lamp","props":{"onColor":"#00ff00","offColor":"#ff0000"},
       "binding":{"module":2,"pin":3}}]}]})",
         true);
    // Gathers the whole picture into one string with "|" between the parts, so a step compares
    // everything at once and a failure shows which part differs.
    const QString shown = QStringLiteral(R"({
        const at = (id) => document.querySelector('[data-id="' + id + '"]');
        const lamp = at('lamp');
        [at('label').textContent, at('same').textContent, at('gauge').textContent,
         at('gauge').querySelector('.face').style.getPropertyValue('--ratio'),
         at('table').textContent, lamp.classList.contains('on') ? 'on' : 'off',
         lamp.style.background].join('|') })");
    struct Step {
        // The inner object alone; the loop wraps it into a values message.
        const char* values;
        const char* shown;
    };
    // The gauge's ratio follows from its max of 200: 50 gives 0.25 and 200 gives 1. With one
    // decimal, 21.54 shows as 21.5 and 21.56 as 21.6, while `same` shows the number in full. The
    // second step leaves out 2.2, so row A falls back to the dash, and its 0 turns the lamp to the
    // off colour.
    const Step steps[] = {
        {R"({"2.0":21.54,"2.1":50,"2.2":3,"2.3":1,"tag:Hladina":7.25})",
         "Teplota 21.5 °C|21.54|50|0.25|A3B7.25|on|rgb(0, 255, 0)"},
        {R"({"2.0":21.56,"2.1":200,"2.3":0,"tag:Hladina":7.25})",
         "Teplota 21.6 °C|21.56|200|1|A–B7.25|off|rgb(255, 0, 0)"},
    };
    for (const Step& step : steps) {
        receive(
            QStringLiteral(R"({"t":"values","values":%1})").arg(QString::fromUtf8(step.values)));
        EXPECT_EQ(evaluate(shown).toString().toStdString(), step.shown) << step.values;
    }
}

TEST_F(OrvanePagesWebEngineTest, DocumentTextsAreShownAsTextAndRunNothing) {
    open(runDocument, true);
    EXPECT_EQ(textOf("x"), QStringLiteral(R"(<img src=x onerror="window.hacked=1">)"));
    EXPECT_EQ(textOf("z"), QStringLiteral("dial9000")) << "an unknown type shows its name";
    // Taken as markup, the texts would have left an img or b element in the stage.
    EXPECT_FALSE(query("!!document.querySelector('#stage img, #stage b')"));
    // The flag would be set by the onerror handler in the text of x, had the page ever made that
    // image.
    EXPECT_TRUE(query("window.hacked === undefined"));
}

TEST_F(OrvanePagesWebEngineTest, PicturesAreShownOnlyAsImageBytes) {
    open(runDocument, true);
    struct Case {
        const char* src;
        const char* shown; // the img's src, or "" for an empty frame
    };
    // Bare base64 gets its media type from its own bytes, as the expected prefixes show. Anything
    // else, such as a script or a web address, leaves the frame empty.
    const Case cases[] = {
        {"iVBORw0KGgo=", "data:image/png;base64,iVBORw0KGgo="},
        {"data:image/jpeg;base64,/9j/4A==", "data:image/jpeg;base64,/9j/4A=="},
        {"R0lGODlh", "data:image/gif;base64,R0lGODlh"},
        {"Qk0=", "data:image/bmp;base64,Qk0="},
        // SVG can carry script; the prefix does not make the bytes an image.
        {"data:image/png;base64,PHN2ZyBvbmxvYWQ9YWxlcnQoMSk+", ""},
        {"data:image/svg+xml;base64,PHN2Zz4=", ""},
        {"javascript:window.hacked=1", ""},
        {"http://127.0.0.1:1/x.png", ""},
        {"not base64 at all!", ""},
    };
    for (const Case& c : cases) {
        // Built from objects rather than pasted text, so that the JSON writer escapes whatever the
        // source holds.
        const QJsonObject doc{
            {QStringLiteral("pages"),
             QJsonArray{QJsonObject{
                 {QStringLiteral("id"), QStringLiteral("p")},
                 {QStringLiteral("elements"),
                  QJsonArray{QJsonObject{
                      {QStringLiteral("id"), QStringLiteral("i")},
                      {QStringLiteral("type"), QStringLiteral("image")},
                      {QStringLiteral("props"),
                       QJsonObject{{QStringLiteral("src"), QLatin1String(c.src)}}}}}}}}}};
        // A load replaces the drawn page, so one open view serves all the cases.
        receive(loadMessage(compact(doc), "run"));
        // An empty frame has no img; the object put in its place supplies an empty src, so the
        // script does not fail on null.
        EXPECT_EQ(evaluate(QStringLiteral(
                               "(document.querySelector('[data-id=\"i\"] img') || {src: ''}).src"))
                      .toString(),
                  QLatin1String(c.shown))
            << c.src;
    }
    EXPECT_TRUE(query("window.hacked === undefined"));
}

TEST_F(OrvanePagesWebEngineTest, AMomentaryButtonReleasesOnUpAndOnLeaving) {
    open(runDocument, true);
    // Element m has no mode set, and such a button is momentary: it posts a press when the pointer
    // goes down and a release when it ends.
    receive(QStringLiteral(R"({"t":"writable","keys":["5.3"]})"));
    const QString button = QStringLiteral("document.querySelector('[data-id=\"m\"] button')");
    for (const char* end : {"pointerup", "pointerleave", "pointercancel"}) {
        // The closing pointerup comes after the button has already been released, so it must not
        // post a second release: two posts are expected, not three.
        const QJsonArray posts =
            postsOf(pointer(button, "pointerdown") + QStringLiteral(";") + pointer(button, end) +
                    QStringLiteral(";") + pointer(button, "pointerup"));
        ASSERT_EQ(posts.size(), 2) << end;
        EXPECT_EQ(posts.at(0).toObject(), parsed(QStringLiteral(R"({"t":"press","key":"5.3"})")));
        EXPECT_EQ(posts.at(1).toObject(), parsed(QStringLiteral(R"({"t":"release","key":"5.3"})")));
    }
}

// `custom` and `extra` are keys the page does not know; they are here to be carried through an
// edit unharmed.
constexpr const char* editDocument = R"({"custom":{"kept":true},"pages":[{"id":"p1","elements":[
  {"id":"m","type":"value","x":10,"y":20,"w":100,"h":40,"extra":[1,2],"props":{"text":"A"}}]}]})";

TEST_F(OrvanePagesWebEngineTest,
       MovingAnElementPostsOneChangeKeepingUnknownKeysAndUndoShowsItBack) {
    open(editDocument, false);
    const QString element = QStringLiteral("document.querySelector('[data-id=\"m\"]')");
    // The drag starts on the element, but moves and ends on the window, so it can go on after the
    // pointer has left the element. Two moves and one release must give a single post, and so a
    // single step to undo.
    const QJsonArray posts =
        postsOf(pointer(element, "pointerdown", 100, 100) + QStringLiteral(";") +
                pointer(QStringLiteral("window"), "pointermove", 130, 110) + QStringLiteral(";") +
                pointer(QStringLiteral("window"), "pointermove", 160, 130) + QStringLiteral(";") +
                pointer(QStringLiteral("window"), "pointerup", 160, 130));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.at(0).toObject().value(QStringLiteral("t")).toString(),
              QStringLiteral("docChanged"));
    const QString text = posts.at(0).toObject().value(QStringLiteral("doc")).toString();
    const QJsonObject doc = parsed(text);
    EXPECT_EQ(doc.value(QStringLiteral("custom")).toObject(),
              parsed(QStringLiteral(R"({"kept":true})")));
    const QJsonObject moved = doc.value(QStringLiteral("pages"))[0]
                                  .toObject()
                                  .value(QStringLiteral("elements"))[0]
                                  .toObject();
    // The pointer travels 60 to the right and 30 down. Only the direction is checked, so the
    // position need not come out as exactly 70 and 50.
    EXPECT_GT(moved.value(QStringLiteral("x")).toDouble(), 10);
    EXPECT_GT(moved.value(QStringLiteral("y")).toDouble(), 20);
    EXPECT_EQ(moved.value(QStringLiteral("extra")).toArray(), (QJsonArray{1, 2}));

    // The post reaches the project through the event loop, so it has to be waited for; before that
    // there would be nothing to undo. The stored text must equal the posted one character for
    // character.
    ASSERT_TRUE(eventually([&] {
        const std::string* stored = document.project().orvaneText();
        return stored != nullptr && QString::fromStdString(*stored) == text;
    }));
    document.undoStack()->undo();
    // Undo changes the project at once, but the page follows only when the old document has been
    // sent to it, so its style is polled.
    ASSERT_TRUE(eventually([&] {
        return evaluate(element + QStringLiteral(".style.left")).toString() == "10px";
    })) << "the old document came back to the page";
    EXPECT_EQ(evaluate(element + QStringLiteral(".style.top")).toString(), QStringLiteral("20px"));
}

TEST_F(OrvanePagesWebEngineTest, TheVariableFieldBindsToSignalsAndAddsVariablesForInputs) {
    open(editDocument, false);
    // The load of the editor, with its signal and an input of a block.
    const QJsonObject lists{
        {QStringLiteral("signals"),
         QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("Hala:12.0")},
                                {QStringLiteral("name"), QStringLiteral("Hala · Teplota")}}}},
        {QStringLiteral("inputs"),
         QJsonArray{QJsonObject{{QStringLiteral("module"), 4},
                                {QStringLiteral("pin"), 1},
                                {QStringLiteral("param"), true},
                                {QStringLiteral("name"), QStringLiteral("Časovač.T")}}}}};
    // Loads the same document again, this time with the lists that fill the variable field: one
    // signal and one block input.
    receive(loadMessage(QString::fromUtf8(editDocument), "edit", lists));
    const QString element = QStringLiteral("document.querySelector('[data-id=\"m\"]')");
    // Pointer down and up at the same point select the element, which the variable field then
    // works on.
    EXPECT_TRUE(postsOf(pointer(element, "pointerdown", 50, 50) + QStringLiteral(";") +
                        pointer(QStringLiteral("window"), "pointerup", 50, 50))
                    .isEmpty())
        << "a click selects without a change";
    // Setting a field's value from a script raises no event, so the change event is sent by hand.
    // The options are named by list and position: "s0" is the first signal, "i0" the first input.
    const auto choose = [&](const char* option) {
        return postsOf(QStringLiteral("{ const v = document.getElementById('variable'); v.value = "
                                      "'%1'; v.dispatchEvent(new Event('change')); }")
                           .arg(QLatin1String(option)));
    };

    // Choosing an input does not change the document in the page; it asks the host to add a
    // variable, passing on the input's module, pin and param together with the element it is for.
    const QJsonArray added = choose("i0");
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.at(0).toObject(),
              parsed(QStringLiteral(
                  R"({"t":"addVariable","element":"m","module":4,"pin":1,"param":true})")));

    const QJsonArray bound = choose("s0");
    ASSERT_EQ(bound.size(), 1);
    // Choosing a signal edits the document itself. The key "Hala:12.0" is split into the station
    // "Hala", module 12 and pin 0.
    const QJsonObject doc = parsed(bound.at(0).toObject().value(QStringLiteral("doc")).toString());
    EXPECT_EQ(doc.value(QStringLiteral("pages"))[0]
                  .toObject()
                  .value(QStringLiteral("elements"))[0]
                  .toObject()
                  .value(QStringLiteral("binding"))
                  .toObject(),
              parsed(QStringLiteral(R"({"module":12,"pin":0,"station":"Hala"})")));
    EXPECT_TRUE(query("document.getElementById('variable').parentNode.textContent"
                      ".startsWith('Proměnná')"));
}

TEST_F(OrvanePagesWebEngineTest, AnEditStillBeingTypedIsSavedBeforeTheModeSwitch) {
    open(editDocument, false);
    const QString element = QStringLiteral("document.querySelector('[data-id=\"m\"]')");
    // Selects the element first, so that the field for its prefix is there to type in.
    postsOf(pointer(element, "pointerdown", 50, 50) + QStringLiteral(";") +
            pointer(QStringLiteral("window"), "pointerup", 50, 50));
    // Sends an input event without a change event, as when the user is still typing and the field
    // has not been left.
    EXPECT_TRUE(
        postsOf(QStringLiteral("{ const f = document.querySelector('[data-prop=\"prefix\"]');"
                               " f.value = 'Nový'; f.dispatchEvent(new Event('input')); }"))
            .isEmpty())
        << "typing alone posts nothing";

    // Starting the simulation turns the project window from editing to running, and the tick makes
    // the coordinator notice. The switch must collect the unfinished text before the page is
    // loaded again, or "Nový" would be lost.
    state.sim().start(document.project());
    view->coordinator().tick();
    ASSERT_TRUE(eventually([&] {
        const std::string* stored = document.project().orvaneText();
        return stored != nullptr && stored->find("Nový") != std::string::npos;
    })) << "the flush before the reload posted the edit";
    // Stopped here so that no simulation is running when the fixture takes down the view and its
    // connections.
    state.sim().stop();
}

} // namespace
} // namespace tarvik
