/*
 * Exercises the hub against a FakeProvider that counts loads and document reads and records the
 * commands it receives, so a test sees both what viewers get and what reaches the provider. A
 * viewer comes into being with its first poll or well-formed post, gets its opening messages, and
 * confirms them by polling with the last sequence number it has. Control changes, ticks and posts
 * then queue further messages. Tests carry a sequence number per viewer, because a poll that
 * repeats an old number gets the unconfirmed messages again. The last test covers PIN hashing and
 * needs no hub.
 */
#include "visualisation/OrvaneRemoteHub.h"

#include "RemoteHubTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

using namespace testing_support;
using Hub = OrvaneRemoteHub;

constexpr const char* kEmptyWritable = R"({"t":"writable","keys":[]})";
constexpr const char* kAllWritable = R"({"t":"writable","keys":["1.0"]})";
constexpr const char* kBlocked = "příliš mnoho pokusů, zkus to za minutu";

// The provider is declared before the hub because the hub is built from it. Tests keep the same
// shared pointer and change the provider's fields while the hub is using it.
struct HubFixture : ::testing::Test {
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>();
    Hub hub{provider};

    bool post(const std::string& id, const nlohmann::json& message, double now) {
        return hub.handleClientMessage(id, message.dump(), now);
    }
    /// The "message" of the last remote state queued for the viewer, "" without one.
    std::string lastRemoteText(const std::string& id, std::int64_t& seq, double now) {
        // A later remote state overwrites an earlier one, so a last state without a message gives
        // "". Draining moves seq on, and the next call sees only newer states.
        std::string text;
        for (const std::string& message : texts(drain(hub, id, seq, now))) {
            const nlohmann::json json = nlohmann::json::parse(message);
            if (json["t"] == "remote") {
                text = json.value("message", "");
            }
        }
        return text;
    }
};

TEST_F(HubFixture, ANewViewerGetsLoadConnectionWritableStateAndValuesInOrder) {
    const Hub::PollResult first = hub.poll(viewerID(1), 0, 100);
    EXPECT_EQ(texts(first),
              (std::vector<std::string>{
                  R"({"t":"load","n":1})", R"({"t":"connection","state":"simulation"})",
                  kEmptyWritable, R"({"t":"remote","control":false,"unlocked":false})",
                  R"({"t":"values","values":{"1.0":1}})"}));
    // Five messages, numbered 1 to 5; seq is the number the viewer sends back to confirm them.
    EXPECT_EQ(first.seq, 5);
    EXPECT_EQ(hub.viewerCount(), 1u);

    // Acknowledged: nothing more, and a number at or above every queued one comes back.
    EXPECT_EQ(hub.poll(viewerID(1), 5, 100).messages.size(), 0u);
    EXPECT_EQ(hub.poll(viewerID(1), 5, 100).seq, 5);
    EXPECT_EQ(hub.poll(viewerID(1), 900, 100).seq, 900);
    // Numbers are hub-wide: the second viewer's begin after the first's.
    EXPECT_EQ(hub.poll(viewerID(2), 0, 100).seq, 10);
    // Number 2 lies below the 5 already confirmed, yet nothing is sent again: confirmed messages
    // are gone from the queue.
    EXPECT_EQ(hub.poll(viewerID(1), 2, 100).seq, 10) << "no message, the hub's last number";

    // Without values the first messages stop at the state.
    provider->values.reset();
    EXPECT_EQ(types(hub.poll(viewerID(3), 0, 100)),
              (std::vector<std::string>{"load", "connection", "writable", "remote"}));
}

TEST_F(HubFixture, TicksLeaveOnlyTheNewestValuesAndAnUnacknowledgedQueueStays) {
    std::int64_t seq = 0;
    drain(hub, viewerID(1), seq, 100);
    for (int i = 2; i <= 4; ++i) {
        // Each tick queues the current values in place of the unconfirmed older ones, so of 2, 3
        // and 4 only 4 is left at the poll.
        provider->values = R"({"t":"values","values":{"1.0":)" + std::to_string(i) + "}}";
        hub.tick(100 + i * 0.5);
    }
    const Hub::PollResult after = hub.poll(viewerID(1), seq, 102);
    EXPECT_EQ(texts(after), (std::vector<std::string>{R"({"t":"values","values":{"1.0":4}})"}));
    // A viewer that never acknowledges keeps what it has not confirmed, values replaced.
    hub.resendConnection();
    hub.tick(102.5);
    EXPECT_EQ(types(hub.poll(viewerID(1), seq, 103)),
              (std::vector<std::string>{"connection", "writable", "values"}));
}

TEST_F(HubFixture, AQueueHoldsTheNewest200) {
    std::int64_t seq = 0;
    drain(hub, viewerID(1), seq, 100);
    for (int i = 0; i < 100; ++i) {
        hub.resendConnection(); // two messages each
    }
    // The loop filled the queue with 200 messages; this call makes 202, so the first two go. The
    // sequence still advances by 202, since dropped messages keep the numbers they used.
    hub.resendConnection();
    const Hub::PollResult result = hub.poll(viewerID(1), seq, 100);
    ASSERT_EQ(result.messages.size(), 200u);
    EXPECT_EQ(types(result).front(), "connection") << "the oldest pair went first";
    EXPECT_EQ(result.seq, seq + 202);
}

TEST_F(HubFixture, The301stViewerPushesOutTheOneSeenLongestAgo) {
    for (int i = 0; i < 300; ++i) {
        // Viewer 7 is last seen at 95, the others from 100 to 100.299, so the longest silence
        // belongs to neither the first nor the last viewer added. At 101 it is 6 s, well inside
        // the 30 s, so only the count can push it out.
        hub.poll(viewerID(i), 0, 100 + (i == 7 ? -5 : i * 0.001));
    }
    EXPECT_EQ(hub.viewerCount(), 300u);
    hub.poll(viewerID(300), 0, 101);
    EXPECT_EQ(hub.viewerCount(), 300u);
    // The pushed-out viewer comes back as a new one, with its first messages (made anew after
    // a tick).
    hub.tick(101);
    provider->loads = 0;
    hub.poll(viewerID(8), 0, 101);
    EXPECT_EQ(provider->loads, 0) << "viewer 8 was kept";
    hub.poll(viewerID(7), 0, 101);
    EXPECT_EQ(provider->loads, 1) << "viewer 7 was pushed out";
}

TEST_F(HubFixture, ViewersSilentFor30SecondsGo) {
    hub.poll(viewerID(1), 0, 100);
    hub.poll(viewerID(2), 0, 100.1);
    hub.tick(130);
    EXPECT_EQ(hub.viewerCount(), 1u) << "seen 30 s ago goes, 29.9 s ago stays";
    // Even an unknown message type is a sign of life: at 179.9 this post is 29.9 s old, while the
    // viewer's last poll is 79.8 s old.
    post(viewerID(2), {{"t", "nothing"}}, 150);
    hub.tick(179.9);
    EXPECT_EQ(hub.viewerCount(), 1u) << "a post keeps a viewer alive";
}

// The id carries the viewer's unlocked state and user: only 128-bit or longer random ids make
// a viewer, so a guessed short or shaped id takes over nobody.
TEST_F(HubFixture, OnlyIdsOf32To64HexDigitsMakeViewers) {
    hub.setControl(Hub::Control::forPin("1234"));
    // The lengths 31 and 65 lie just outside the range. The last three ids have a length within it
    // (32, 35 and 33) and fail on a character that is no hex digit.
    for (const std::string& id :
         {std::string(), std::string("1"), std::string(31, 'a'), std::string(65, 'a'),
          std::string(31, 'a') + "g", std::string("../") + std::string(32, 'a'),
          std::string(32, 'a') + " "}) {
        // A refused id gets its own number back, with no messages.
        EXPECT_EQ(hub.poll(id, 17, 100).seq, 17) << id;
        EXPECT_TRUE(hub.poll(id, 17, 100).messages.empty()) << id;
        EXPECT_FALSE(post(id, {{"t", "unlock"}, {"pin", "1234"}}, 100)) << id;
    }
    EXPECT_EQ(hub.viewerCount(), 0u);
    // Upper case digits count too, and both ends of the range are taken. The second viewer starts
    // with a post, without having polled.
    EXPECT_EQ(hub.poll(std::string(64, 'F'), 0, 100).messages.size(), 5u);
    EXPECT_TRUE(post(std::string(32, '0'), {{"t", "unlock"}, {"pin", "1234"}}, 100));
    EXPECT_EQ(hub.viewerCount(), 2u);
}

TEST_F(HubFixture, UnlockingWithThePinOpensWritesToTheSource) {
    const std::string id = viewerID(1);
    std::int64_t seq = 0;
    drain(hub, id, seq, 100);
    const nlohmann::json write{{"t", "write"}, {"key", "1.0"}, {"value", 3}};
    EXPECT_FALSE(post(id, write, 100)) << "no control: nobody writes";
    EXPECT_FALSE(post(id, {{"t", "unlock"}, {"pin", "1234"}}, 100)) << "no control to unlock";

    hub.setControl(Hub::Control::forPin("1234"));
    // The writable list goes out again although it is still empty, ahead of the state that now has
    // control true.
    EXPECT_EQ(texts(drain(hub, id, seq, 100)),
              (std::vector<std::string>{kEmptyWritable,
                                        R"({"t":"remote","control":true,"unlocked":false})"}));
    EXPECT_FALSE(post(id, write, 100)) << "locked";
    EXPECT_FALSE(post(id, {{"t", "unlock"}}, 100)) << "without a PIN";
    EXPECT_FALSE(post(id, {{"t", "unlock"}, {"pin", 1234}}, 100)) << "a PIN that is no text";
    EXPECT_TRUE(post(id, {{"t", "unlock"}, {"pin", "1234"}}, 100));
    EXPECT_EQ(texts(drain(hub, id, seq, 100)),
              (std::vector<std::string>{kAllWritable,
                                        R"({"t":"remote","control":true,"unlocked":true})"}));
    EXPECT_TRUE(post(id, write, 100));
    EXPECT_TRUE(post(id, {{"t", "press"}, {"key", "1.0"}}, 100));
    EXPECT_TRUE(post(id, {{"t", "release"}, {"key", "1.0"}}, 100));
    // Only the three accepted commands are here: the writes refused before the unlock did not get
    // to the provider.
    ASSERT_EQ(provider->received.size(), 3u);
    EXPECT_EQ(provider->received[0], write);

    // The viewer is still unlocked, so only the absent source can refuse the write.
    provider->source = false;
    EXPECT_FALSE(post(id, write, 100)) << "no data source";
    EXPECT_EQ(provider->received.size(), 3u);
    EXPECT_FALSE(post(id, {{"t", "hack"}}, 100));
}

TEST_F(HubFixture, ControlChangesLockOrKeepViewers) {
    const std::string id = viewerID(1);
    std::int64_t seq = 0;
    hub.setControl(Hub::Control::forPin("1234"));
    drain(hub, id, seq, 100);
    ASSERT_TRUE(post(id, {{"t", "unlock"}, {"pin", "1234"}}, 100));
    drain(hub, id, seq, 100);

    // Another PIN's control keeps the unlocked viewer unlocked and sends nothing.
    hub.setControl(Hub::Control::forPin("9999"));
    EXPECT_TRUE(hub.poll(id, seq, 100).messages.empty());
    EXPECT_TRUE(post(id, {{"t", "write"}, {"key", "1.0"}, {"value", 1}}, 100));

    // Removing it locks every viewer and tells each, with an empty writable list.
    hub.setControl(std::nullopt);
    EXPECT_EQ(texts(drain(hub, id, seq, 100)),
              (std::vector<std::string>{kEmptyWritable,
                                        R"({"t":"remote","control":false,"unlocked":false})"}));
    // Removing the control cleared the viewer's unlocked state instead of hiding it, so setting
    // the same PIN again does not bring it back.
    hub.setControl(Hub::Control::forPin("9999"));
    EXPECT_FALSE(post(id, {{"t", "write"}, {"key", "1.0"}, {"value", 1}}, 100))
        << "a new control finds the viewer locked";
}

TEST_F(HubFixture, WrongPinsOfOneViewerOrOfAllBlockForAMinute) {
    hub.setControl(Hub::Control::forPin("1234"));
    const std::string id = viewerID(1);
    std::int64_t seq = 0;
    drain(hub, id, seq, 100);
    // Five failures of one viewer within 60 s block it. All five here happen at 100, so they count
    // up to and including 160 and drop out together at 160.01.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(post(id, {{"t", "unlock"}, {"pin", "0000"}}, 100));
        EXPECT_EQ(lastRemoteText(id, seq, 100), "špatný PIN");
    }
    // A PIN of 65 characters is a wrong PIN and a failure: the fifth.
    EXPECT_FALSE(post(id, {{"t", "unlock"}, {"pin", std::string(65, '1')}}, 100));
    EXPECT_EQ(lastRemoteText(id, seq, 100), "špatný PIN");
    EXPECT_FALSE(post(id, {{"t", "unlock"}, {"pin", "1234"}}, 130)) << "blocked: right PIN";
    EXPECT_EQ(lastRemoteText(id, seq, 130), kBlocked);
    EXPECT_FALSE(post(id, {{"t", "unlock"}, {"pin", "1234"}}, 160)) << "60 s old still counts";
    EXPECT_EQ(lastRemoteText(id, seq, 160), kBlocked);
    EXPECT_TRUE(post(id, {{"t", "unlock"}, {"pin", "1234"}}, 160.01)) << "older ones do not";

    // Fourteen failures spread over five viewers still let a fresh viewer in; the fifteenth
    // blocks every viewer, a fresh one too.
    for (int i = 0; i < 14; ++i) {
        // Viewers 10 to 13 fail three times each and viewer 14 twice, all below five, so only the
        // total over all viewers comes near a limit. The failures at 100 are out of the window by
        // now.
        post(viewerID(10 + i % 5), {{"t", "unlock"}, {"pin", "0000"}}, 200 + i * 0.1);
    }
    EXPECT_TRUE(post(viewerID(98), {{"t", "unlock"}, {"pin", "1234"}}, 201.5));
    // Viewer 14's third failure, still below its own limit, is the fifteenth in all.
    post(viewerID(14), {{"t", "unlock"}, {"pin", "0000"}}, 201.6);
    const std::string fresh = viewerID(99);
    // This viewer has not polled yet, so its opening messages arrive together with the refusal;
    // the last remote state among them carries the text.
    std::int64_t freshSeq = 0;
    EXPECT_FALSE(post(fresh, {{"t", "unlock"}, {"pin", "1234"}}, 202));
    EXPECT_EQ(lastRemoteText(fresh, freshSeq, 202), kBlocked);
    // The newest failure, at 201.6, is 60.4 s old at 262 and no longer counts.
    EXPECT_TRUE(post(fresh, {{"t", "unlock"}, {"pin", "1234"}}, 262));
}

TEST_F(HubFixture, AlarmShelvingChecksItsFieldsAndThePermission) {
    const std::string id = viewerID(1);
    hub.setControl(Hub::Control::forPin("1234"));
    const nlohmann::json good{{"t", "alarmShelf"}, {"id", "kotel"}, {"until", 1.7e9}};
    EXPECT_FALSE(post(id, good, 100)) << "locked";
    ASSERT_TRUE(post(id, {{"t", "unlock"}, {"pin", "1234"}}, 100));
    provider->source = false; // shelving needs no data source
    // The id is measured in characters, not bytes: the accented one has 200 characters of 3 bytes
    // each, 600 bytes in all, and passes, while 201 plain letters do not.
    struct Case {
        const char* name;
        nlohmann::json message;
        bool accepted;
    } const cases[] = {
        {"good", good, true},
        {"without until", {{"t", "alarmShelf"}, {"id", "kotel"}}, false},
        {"text until", {{"t", "alarmShelf"}, {"id", "kotel"}, {"until", "zítra"}}, false},
        {"id of 201", {{"t", "alarmShelf"}, {"id", std::string(201, 'a')}, {"until", 1}}, false},
        {"id of 200", {{"t", "alarmShelf"}, {"id", std::string(200, 'a')}, {"until", 1}}, true},
        {"200 letters with accents",
         {{"t", "alarmShelf"},
          {"id",
           [] {
               std::string id;
               for (int i = 0; i < 200; ++i) {
                   id += "e\xCC\x81"; // e and a combining acute: one character
               }
               return id;
           }()},
          {"until", 1}},
         true},
        {"empty id", {{"t", "alarmShelf"}, {"id", ""}, {"until", 1}}, false},
        {"numeric id", {{"t", "alarmShelf"}, {"id", 5}, {"until", 1}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(post(id, c.message, 100), c.accepted) << c.name;
    }
    // One entry for each accepted case: kotel, the 200 plain letters and the 200 accented
    // characters.
    ASSERT_EQ(provider->shelved.size(), 3u);
    EXPECT_EQ(provider->shelved[0], (std::pair<std::string, double>{"kotel", 1.7e9}));
}

TEST_F(HubFixture, BodiesBeyondTheirLimitsAreRefusedUntouched) {
    hub.setControl(Hub::Control::forPin("1234"));
    const std::string id = viewerID(1);
    ASSERT_TRUE(post(id, {{"t", "unlock"}, {"pin", "1234"}}, 100));
    // Builds a body of exactly size bytes. The size must exceed the opening text by at least 2, or
    // the unsigned subtraction wraps around.
    const auto padded = [](std::string type, std::size_t size) {
        std::string body = R"({"t":")" + type + R"(","key":"1.0","value":1,"pad":")";
        body += std::string(size - body.size() - 2, 'x') + "\"}";
        return body;
    };
    // The limit is exclusive, and the two bodies differ only in their padding, so nothing but the
    // size decides.
    EXPECT_TRUE(hub.handleClientMessage(id, padded("write", 4095), 100));
    EXPECT_FALSE(hub.handleClientMessage(id, padded("write", 4096), 100));
    EXPECT_FALSE(hub.handleClientMessage(id, padded("recipes", 4096), 100))
        << "large recipes only with a SCADA server";
    EXPECT_FALSE(hub.handleClientMessage(id, padded("recipes", 262144), 100));
    // No text, an array, no JSON, a type that is a number, and no type at all. They come from an
    // id not used before, so a viewer made by mistake would raise the count to 2.
    for (const char* body : {"", "[]", "ne", R"({"t":5})", R"({"key":"1.0"})"}) {
        EXPECT_FALSE(hub.handleClientMessage(viewerID(2), body, 100)) << body;
    }
    EXPECT_EQ(hub.viewerCount(), 1u) << "refused bodies touch no viewer";
    // Only the write of 4095 bytes got through.
    EXPECT_EQ(provider->received.size(), 1u);
}

TEST_F(HubFixture, SignInWithoutUsersPointsToTheOwnersPin) {
    const std::string id = viewerID(1);
    std::int64_t seq = 0;
    // No PIN control is set either, yet the refusal comes with a text. The viewer first appears
    // with this post, so seq starts at 0.
    EXPECT_FALSE(post(id, {{"t", "login"}, {"name", "Eva"}, {"pin", "1234"}}, 100));
    EXPECT_EQ(lastRemoteText(id, seq, 100),
              "přihlášení tady není k dispozici – ovládání povolí vlastník vizualizace PINem "
              "(Ovládat)");
}

TEST_F(HubFixture, ViewersJoiningBetweenTwoTicksShareOneLoadOfTheirDocument) {
    const Hub::PollResult first = hub.poll(viewerID(1), 0, 100);
    const Hub::PollResult second = hub.poll(viewerID(2), 0, 100.1);
    // The first poll had the document loaded; the second, with no tick in between, reused that
    // load.
    EXPECT_EQ(provider->loads, 1);
    EXPECT_EQ(first.messages[0], second.messages[0]) << "one shared text";

    // Viewer 3 joins before any tick has seen the change, so the hub has to compare the document
    // on joining too.
    provider->document = bytes(R"({"pages":[{"id":"p2"}]})");
    EXPECT_EQ(texts(hub.poll(viewerID(3), 0, 100.2))[0], R"({"t":"load","n":2})")
        << "a changed document is loaded anew at once";
    // The numbers trace the loads: 1 for viewers 1 and 2, 2 for viewer 3, 3 made in this tick and
    // 4 for viewer 4. A load text is thus not reused after a tick, even with the document
    // unchanged.
    hub.tick(100.5);
    EXPECT_EQ(texts(hub.poll(viewerID(4), 0, 100.6))[0], R"({"t":"load","n":4})")
        << "after a tick too (the tick loaded the changed document for the first two)";
}

TEST_F(HubFixture, ADocumentChangeReachesEveryViewerAtTheNextTickFromOneComparison) {
    std::int64_t seqs[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        drain(hub, viewerID(i), seqs[i], 100);
    }
    // The joins above went through the provider too, so the counters start over to measure the
    // ticks alone.
    provider->documentReads = 0;
    provider->loads = 0;
    hub.tick(100.5);
    EXPECT_EQ(provider->documentReads, 1);
    EXPECT_EQ(provider->loads, 0) << "the same document sends no load";
    EXPECT_EQ(types(hub.poll(viewerID(0), seqs[0], 100.5)), (std::vector<std::string>{"values"}));

    provider->document = bytes(R"({"pages":[{"id":"p2"}]})");
    hub.tick(101);
    // Two ticks gave two reads with three viewers: the document is compared once per tick, not
    // once per viewer.
    EXPECT_EQ(provider->documentReads, 2);
    EXPECT_EQ(provider->loads, 1) << "one load message serves every viewer";
    const Hub::PollResult first = hub.poll(viewerID(0), seqs[0], 101);
    const Hub::PollResult second = hub.poll(viewerID(1), seqs[1], 101);
    // A changed document brings a known viewer the same five messages, in the same order, that a
    // new viewer gets.
    EXPECT_EQ(types(first),
              (std::vector<std::string>{"load", "connection", "writable", "remote", "values"}));
    EXPECT_EQ(first.messages[0], second.messages[0]) << "one shared text";
    EXPECT_EQ(first.messages[4], second.messages[4]);

    // Losing the document is one change and takes loads from 1 to 2; the tick after it compares
    // none with none and adds nothing.
    provider->document.reset();
    hub.tick(101.5);
    EXPECT_EQ(provider->loads, 2) << "no document is a change too";
    hub.tick(102);
    EXPECT_EQ(provider->loads, 2) << "none equals none";
}

TEST(OrvaneRemoteHubPinTest, HashesAreSaltedSha256AndComparedWhole) {
    const Hub::Control control = Hub::Control::forPin("1234");
    EXPECT_EQ(control.salt.size(), 36u);
    EXPECT_EQ(control.hash, Hub::pinHash("1234", control.salt));
    // SHA-256 yields 32 bytes, written here as 64 lower case hex digits.
    EXPECT_EQ(control.hash.size(), 64u);
    EXPECT_EQ(control.hash.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Each forPin call picks a salt of its own, so the same PIN does not lead to the same stored
    // pair.
    EXPECT_NE(Hub::Control::forPin("1234").salt, control.salt);
    EXPECT_TRUE(control.check("1234"));
    EXPECT_FALSE(control.check("12345"));
    EXPECT_FALSE(control.check(""));

    // The salt and hash are enough to rebuild a working control, without knowing the PIN.
    const Hub::Control again = Hub::Control::forHash(control.salt, control.hash);
    EXPECT_TRUE(again.check("1234"));
    EXPECT_FALSE(again.check("4321"));
    EXPECT_NE(Hub::pinHash("1234", "a"), Hub::pinHash("1234", "b"));

    EXPECT_TRUE(Hub::constantTimeEqual("abc", "abc"));
    EXPECT_FALSE(Hub::constantTimeEqual("abc", "abd"));
    // A common beginning is not enough: texts of different lengths are unequal.
    EXPECT_FALSE(Hub::constantTimeEqual("abc", "abcd"));
    EXPECT_TRUE(Hub::constantTimeEqual("", ""));
    // With forCheck the given function alone decides, and salt and hash stay empty.
    const Hub::Control any =
        Hub::Control::forCheck([](const std::string& pin) { return pin == "x"; });
    EXPECT_TRUE(any.salt.empty() && any.hash.empty() && any.check("x"));
}

} // namespace
} // namespace tarvik
