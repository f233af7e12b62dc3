#pragma once

#include "visualisation/OrvaneRemoteHub.h"
#include "visualisation/OrvaneRemoteProvider.h"

#include "DocumentBytes.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace tarvik::testing_support {

/// A visualisation as the hub sees it, counting what it is asked for.
struct FakeProvider : OrvaneRemoteProvider {
    std::optional<std::vector<std::uint8_t>> document = bytes(R"({"pages":[]})");
    std::optional<std::string> values = R"({"t":"values","values":{"1.0":1}})";
    bool source = true;
    // Mutable because documentData() is const in the interface but still has to count its calls.
    mutable int documentReads = 0;
    int loads = 0;
    int valueCalls = 0;
    std::vector<nlohmann::json> received;
    std::vector<std::pair<std::string, double>> shelved;

    std::optional<std::vector<std::uint8_t>> documentData() const override {
        ++documentReads;
        return document;
    }
    std::string viewerLoadMessage() override {
        // The running number makes each load message different: the first carries "n":1, the
        // second "n":2, so a test can tell a new load from a repeated one.
        return R"({"t":"load","n":)" + std::to_string(++loads) + "}";
    }
    std::string connectionMessage() const override {
        return R"({"t":"connection","state":"simulation"})";
    }
    std::optional<std::string> valuesMessage() override {
        // Counted before the answer is known, so a request that yields no values is counted as
        // well.
        ++valueCalls;
        return values;
    }
    std::string writableKeysMessage() override { return R"({"t":"writable","keys":["1.0"]})"; }
    void receiveRemoteMessage(const nlohmann::json& message) override {
        received.push_back(message);
    }
    bool hasSource() const override { return source; }
    void shelveAlarm(const std::string& id, double until) override {
        shelved.emplace_back(id, until);
    }
};

/// A viewer id of the form pages use: 32 hexadecimal digits, numbered.
inline std::string viewerID(int n) {
    // The padding letter is itself a hexadecimal digit: 7 becomes 31 times "a" followed by 7. A
    // negative number would put a minus sign into the id and break the form.
    std::string digits = std::to_string(n);
    return std::string(32 - digits.size(), 'a') + digits;
}

/// The texts of a poll.
inline std::vector<std::string> texts(const OrvaneRemoteHub::PollResult& result) {
    std::vector<std::string> all;
    for (const auto& message : result.messages) {
        all.push_back(*message);
    }
    return all;
}

/// The "t" of each message of a poll.
inline std::vector<std::string> types(const OrvaneRemoteHub::PollResult& result) {
    std::vector<std::string> all;
    for (const auto& message : result.messages) {
        // A message without a "t" gives an empty item, so positions still match those of the poll.
        // Text that is no JSON makes parse() throw and fails the test.
        all.push_back(nlohmann::json::parse(*message).value("t", ""));
    }
    return all;
}

/// Everything queued for the viewer, acknowledged at once.
inline OrvaneRemoteHub::PollResult drain(OrvaneRemoteHub& hub, const std::string& id,
                                         std::int64_t& seq, double now) {
    // The sequence number goes in and comes out: the one stored here is sent with the caller's
    // next poll. Each viewer therefore needs its own variable, kept from one call to the next.
    OrvaneRemoteHub::PollResult result = hub.poll(id, seq, now);
    seq = result.seq;
    return result;
}

} // namespace tarvik::testing_support
