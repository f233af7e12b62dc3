/*
 * Builds the setup requests for a board and reads its answers. Every request goes through
 * command(), which frames it, exchanges it over the master and hands back the reply without the
 * echoed command byte. scan() and status() pass that answer to networksOf() and statusOf(), which
 * need no master. configure() checks the text lengths first, then sends the steps through step()
 * in a fixed order, each one only after the board accepted the one before.
 */
#include "visualisation/BoardSetup.h"

#include "comm/QbnMaster.h"
#include "comm/QbnRequests.h"
#include "interchange/Utf8Text.h"
#include "visualisation/BoardSetupError.h"
#include "visualisation/OrvaneBoardPlan.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tarvik::BoardSetup {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t replyMark = 0x80;
constexpr std::uint8_t accepted = 1;
// Takes the place of the entry count in a scan answer, so a list can announce at most 254 entries.
constexpr std::uint8_t noScan = 255;
constexpr std::uint8_t noStatus = 255;
constexpr std::size_t statusHeader = 4;
constexpr std::size_t scanEntryHeader = 3;

// The sub-commands of the configure command; a configuration sends 0 to 8 in this order.
enum class Step : std::uint8_t {
    begin = 0,
    ssid = 1,
    password = 2,
    server = 3,
    session = 4,
    identifier = 5,
    key = 6,
    addresses = 7,
    finish = 8,
    // Not a step of a configuration: it goes to the board alone.
    code9 = 9
};

// The limit is in bytes of UTF-8, not in characters: "ř" counts as two.
struct Room {
    const char* name;
    std::size_t bytes;
};

// The names carry a non-breaking hyphen so that "Wi‑Fi" never splits across lines.
constexpr std::array<Room, 5> rooms{{{"Název Wi‑Fi sítě (SSID)", 32},
                                     {"Heslo Wi‑Fi", 64},
                                     {"Adresa serveru", 63},
                                     {"Identifikátor desky", 36},
                                     {"Klíč desky", 64}}};

// Board texts are UTF-8 by convention only: a byte that is not becomes U+FFFD.
std::string text(std::span<const std::uint8_t> bytes) {
    return utf8WithReplacement(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Sends the step number followed by its data. Only an answer that starts with 1 counts as
// accepted; no answer, an empty one or any other code gives false.
bool step(Step which, std::span<const std::uint8_t> data, QbnMaster& master) {
    Bytes payload{static_cast<std::uint8_t>(which)};
    payload.insert(payload.end(), data.begin(), data.end());
    const auto answer = command(configureCommand, payload, master);
    return answer && !answer->empty() && answer->front() == accepted;
}

bool step(Step which, const std::string& value, QbnMaster& master) {
    return step(which, {reinterpret_cast<const std::uint8_t*>(value.data()), value.size()}, master);
}

// One block of plan addresses: its start index, then per address the kind, the bit number with
// the writable flag in bit 7, and the word or variable index, low byte first.
Bytes addressBlock(const OrvaneBoardPlan& plan, std::size_t start) {
    // With 90 addresses the blocks start at 0, 40 and 80, and the last holds 10. A full block is 1
    // + 40 * 4 = 161 bytes, 162 with the step number, which fits maxPayload.
    const std::size_t end = std::min(plan.addresses.size(), start + addressesPerBlock);
    Bytes block{static_cast<std::uint8_t>(start)};
    for (std::size_t i = start; i < end; ++i) {
        const BoardAddress& address = plan.addresses[i];
        // Signals and addresses are matched by index; an address past the last signal goes out as
        // not writable.
        const bool writable = i < plan.signals.size() && plan.signals[i].writable;
        block.push_back(address.kind);
        // Bit 5 of a writable address gives 0x85, of a read-only one 0x05.
        block.push_back(static_cast<std::uint8_t>((address.bit & 0x0F) | (writable ? 0x80 : 0)));
        block.push_back(static_cast<std::uint8_t>(address.index & 0xFF));
        block.push_back(static_cast<std::uint8_t>(address.index >> 8));
    }
    return block;
}

} // namespace

std::optional<Bytes> command(std::uint8_t command, std::span<const std::uint8_t> payload,
                             QbnMaster& master) {
    // A frame holds no more; the board could not take a longer text anyway.
    if (payload.size() > maxPayload) {
        return std::nullopt;
    }
    Bytes data{command, 0};
    data.insert(data.end(), payload.begin(), payload.end());
    const auto reply = master.exchange(QbNet::Frame::longFrame(
        master.plcAddress(), master.ownAddress(), QbnRequests::readCode, std::move(data)));
    // The reply must echo the command with bit 7 set, so a scan (0x40) is answered by 0xC0. Any
    // other first byte counts as no answer.
    if (!reply || reply->kind != QbNet::Frame::Kind::Long || reply->data.empty() ||
        reply->data.front() != (command | replyMark)) {
        return std::nullopt;
    }
    return Bytes(reply->data.begin() + 1, reply->data.end());
}

std::optional<std::vector<WifiNetwork>> scan(QbnMaster& master) {
    const auto answer = command(scanCommand, {}, master);
    if (!answer) {
        return std::nullopt;
    }
    return networksOf(*answer);
}

std::vector<WifiNetwork> networksOf(std::span<const std::uint8_t> answer) {
    std::vector<WifiNetwork> networks;
    if (answer.empty() || answer[0] == noScan) {
        return networks;
    }
    // Each entry is strength, secure flag, name length and name. The bytes 1, 0xC4, 1, 2, "ab"
    // give one secure network "ab" at -60 dBm. The two checks in the loop keep the reads inside
    // the answer even when the announced count or a name length is too large.
    std::size_t at = 1;
    for (std::size_t entry = 0; entry < answer[0]; ++entry) {
        if (at + scanEntryHeader > answer.size()) {
            break;
        }
        const std::size_t nameBytes = answer[at + 2];
        if (at + scanEntryHeader + nameBytes > answer.size()) {
            break;
        }
        WifiNetwork network;
        network.rssi = static_cast<std::int8_t>(answer[at]);
        network.secure = answer[at + 1] != 0;
        network.ssid = text(answer.subspan(at + scanEntryHeader, nameBytes));
        at += scanEntryHeader + nameBytes;
        // Checked before sorting, so the entry kept is the first the board sent, even if a later
        // one with the same name is stronger.
        const bool seen =
            std::any_of(networks.begin(), networks.end(),
                        [&](const WifiNetwork& kept) { return kept.ssid == network.ssid; });
        if (!seen) {
            networks.push_back(std::move(network));
        }
    }
    std::stable_sort(networks.begin(), networks.end(),
                     [](const WifiNetwork& a, const WifiNetwork& b) { return a.rssi > b.rssi; });
    return networks;
}

std::optional<std::string> checkLengths(const std::string& ssid, const std::string& password,
                                        const std::string& server, const std::string& identifier,
                                        const std::string& key) {
    // Must stay in the order of rooms, since the two are matched by index.
    const std::array<const std::string*, rooms.size()> texts{&ssid, &password, &server, &identifier,
                                                             &key};
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        if (texts[i]->size() > rooms[i].bytes) {
            return std::string(rooms[i].name) + " je příliš dlouhý: deska pojme nejvýš " +
                   std::to_string(rooms[i].bytes) + " bajtů, zadáno " +
                   std::to_string(texts[i]->size()) + ".";
        }
    }
    return std::nullopt;
}

bool configure(const std::string& ssid, const std::string& password, const std::string& server,
               const std::string& session, const std::string& identifier, const std::string& key,
               const OrvaneBoardPlan& plan, QbnMaster& master) {
    // The link name has no entry in rooms; one over 249 bytes is refused by command() and ends the
    // configuration with false.
    if (const auto message = checkLengths(ssid, password, server, identifier, key)) {
        throw BoardSetupError(*message);
    }
    // Once begin is accepted, a failed step returns at once and finish is not sent.
    if (!step(Step::begin, Bytes{}, master)) {
        return false;
    }
    const std::pair<Step, const std::string*> texts[] = {
        {Step::ssid, &ssid},       {Step::password, &password},     {Step::server, &server},
        {Step::session, &session}, {Step::identifier, &identifier}, {Step::key, &key}};
    for (const auto& [which, value] : texts) {
        if (!step(which, *value, master)) {
            return false;
        }
    }
    // An empty plan sends no address block and goes straight to finish.
    for (std::size_t start = 0; start < plan.addresses.size(); start += addressesPerBlock) {
        if (!step(Step::addresses, addressBlock(plan, start), master)) {
            return false;
        }
    }
    return step(Step::finish, Bytes{}, master);
}

bool sendCode9(QbnMaster& master) {
    return step(Step::code9, Bytes{}, master);
}

std::optional<BoardCloudStatus> status(QbnMaster& master) {
    const auto answer = command(statusCommand, {}, master);
    if (!answer) {
        return std::nullopt;
    }
    return statusOf(*answer);
}

std::optional<BoardCloudStatus> statusOf(std::span<const std::uint8_t> answer) {
    // Four bytes are enough; the message is then empty.
    if (answer.size() < statusHeader || answer[0] == noStatus) {
        return std::nullopt;
    }
    BoardCloudStatus report;
    // A code beyond the last known one leaves the default, off here and none for the server,
    // instead of casting to a value the enum does not name.
    if (answer[0] <= static_cast<std::uint8_t>(BoardCloudStatus::Wifi::failed)) {
        report.wifi = static_cast<BoardCloudStatus::Wifi>(answer[0]);
    }
    if (answer[1] <= static_cast<std::uint8_t>(BoardCloudStatus::Server::denied)) {
        report.server = static_cast<BoardCloudStatus::Server>(answer[1]);
    }
    // The byte is signed: 0xBA is -70 dBm.
    report.rssi = static_cast<std::int8_t>(answer[2]);
    report.published = answer[3] != 0;
    report.message = text(answer.subspan(statusHeader));
    return report;
}

} // namespace tarvik::BoardSetup
