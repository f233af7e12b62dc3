/*
 * Exercises the connection profile from its storage to its use: reading and writing the
 * COMMUNICATION section, the JSON form, the target descriptions, and the search for boards. Most
 * tests build a bare project with projectWith and compare single fields. The serial search runs
 * against a fake master supplied by a factory, whereas the UDP search talks to a real slave on the
 * loopback address, backed by InMemoryBoard.
 */
#include "comm/CommProfile.h"

#include "InMemoryBoard.h"
#include "comm/CommError.h"
#include "comm/CommSettings.h"
#include "comm/QbnSlaveResponder.h"
#include "comm/QbnUdpSlave.h"
#include "project/QvnProject.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Kind = CommProfile::Kind;

// An empty list leaves the section out altogether, which is how the defaults test gets a project
// without one. Otherwise the given attributes replace whatever the section holds.
QvnProject projectWith(std::vector<XmlAttribute> communication) {
    QvnProject project(XmlNode::make("QVN_PROJ"));
    if (!communication.empty()) {
        project.section("COMMUNICATION")->attributes = std::move(communication);
    }
    return project;
}

TEST(CommProfileTest, MissingSectionReadsTheDefaultsAndIsAdded) {
    QvnProject project = projectWith({});
    const CommProfile profile(project, "Projekt");
    EXPECT_EQ(profile.name, "Projekt");
    EXPECT_EQ(profile.kind, Kind::UdpMaster) << "the reader's default, not the initialiser's";
    EXPECT_EQ(profile.plcAddress, 1);
    EXPECT_EQ(profile.pcAddress, 31);
    EXPECT_EQ(profile.host, CommProfile::defaultHost);
    EXPECT_EQ(profile.port, 59);
    EXPECT_EQ(profile.pcPort, 59);
    EXPECT_EQ(profile.password, 3105248607u);
    EXPECT_EQ(profile.timeoutMs, 5000);
    EXPECT_EQ(profile.baudRate, 57600);
    EXPECT_TRUE(profile.evenParity);
    EXPECT_TRUE(profile.serialPort.empty());
    // Reading is not free of side effects: constructing the profile adds the absent section to the
    // project, so the constructor needs a project it may change.
    ASSERT_TRUE(project.root()->child("COMMUNICATION"));
    EXPECT_EQ(CommProfile("x").kind, Kind::Rs485Master);
}

TEST(CommProfileTest, AttributesReadByRule) {
    // Each case sets a single attribute and checks the one field it feeds. Unknown or unreadable
    // TYPE values become UdpMaster. PASSWORD keeps the low 32 bits, so -1 reads as 4294967295 and
    // 4294967296 as 0. PARITY is switched off by the exact text "NONE" alone, and an empty HOST
    // stays empty instead of taking the default.
    const struct {
        const char* name;
        const char* value;
        std::function<bool(const CommProfile&)> holds;
    } cases[] = {
        {"TYPE", "1", [](auto& p) { return p.kind == Kind::Rs485MultiMaster; }},
        {"TYPE", "3", [](auto& p) { return p.kind == Kind::VimNetMaster; }},
        {"TYPE", "7", [](auto& p) { return p.kind == Kind::UdpMaster; }},
        {"TYPE", "-1", [](auto& p) { return p.kind == Kind::UdpMaster; }},
        {"TYPE", "x", [](auto& p) { return p.kind == Kind::UdpMaster; }},
        {"PASSWORD", "-1", [](auto& p) { return p.password == 4294967295u; }},
        {"PASSWORD", "4294967296", [](auto& p) { return p.password == 0u; }},
        {"PASSWORD", "12", [](auto& p) { return p.password == 12u; }},
        {"PASSWORD", "heslo", [](auto& p) { return p.password == defaultBoardPassword; }},
        {"PASSWORD", "", [](auto& p) { return p.password == defaultBoardPassword; }},
        {"PARITY", "NONE", [](auto& p) { return !p.evenParity; }},
        {"PARITY", "none", [](auto& p) { return p.evenParity; }},
        {"PARITY", "ODD", [](auto& p) { return p.evenParity; }},
        {"HOST", "", [](auto& p) { return p.host.empty(); }},
        {"PORT", "+60", [](auto& p) { return p.port == 60; }},
        {"TIMEOUT", "1.5", [](auto& p) { return p.timeoutMs == 5000; }},
        {"BAUD_RATE", "9600", [](auto& p) { return p.baudRate == 9600; }},
    };
    for (const auto& c : cases) {
        QvnProject project = projectWith({{c.name, c.value}});
        EXPECT_TRUE(c.holds(CommProfile(project, "Projekt"))) << c.name << "=" << c.value;
    }
}

// The "port" that is lost is serialPort, which has no attribute in the section; the network port
// and pcPort do survive the round trip.
TEST(CommProfileTest, WriteThenReadKeepsEveryFieldButNameAndPort) {
    // Three starting attributes cover three outcomes: OTHER is foreign and must stay, PARITY must
    // go because the written profile has even parity, and HOST must be overwritten where it
    // stands.
    QvnProject project = projectWith({{"OTHER", "stays"}, {"PARITY", "NONE"}, {"HOST", "old"}});
    CommProfile written("A");
    written.kind = Kind::VimNetMaster;
    written.plcAddress = 7;
    written.pcAddress = 30;
    written.host = "10.0.0.5";
    written.port = 1000;
    written.pcPort = 1001;
    written.password = 4000000000u;
    written.timeoutMs = 750;
    written.serialPort = "/dev/ttyUSB0";
    written.baudRate = 19200;
    written.evenParity = true;
    written.write(project);

    const XmlNode& node = *project.section("COMMUNICATION");
    std::vector<std::string> names;
    for (const XmlAttribute& attribute : node.attributes) {
        names.push_back(attribute.first);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"OTHER", "HOST", "TYPE", "PLC_ADDRESS", "PC_ADDRESS",
                                        "BAUD_RATE", "PORT", "PC_PORT", "PASSWORD", "TIMEOUT"}))
        << "replaced in place, appended in order, PARITY removed for even parity";
    // 4000000000 does not fit a signed 32-bit number, so this would show a negative text if the
    // password were written as signed.
    EXPECT_EQ(node.attribute("PASSWORD"), "4000000000");

    CommProfile read(project, "B");
    EXPECT_EQ(read.name, "B");
    EXPECT_TRUE(read.serialPort.empty());
    // The two fields the project does not carry are copied over, so that the comparison of whole
    // profiles covers all the others.
    read.name = written.name;
    read.serialPort = written.serialPort;
    EXPECT_EQ(read, written);

    written.evenParity = false;
    written.write(project);
    EXPECT_EQ(project.section("COMMUNICATION")->attribute("PARITY"), "NONE");
}

TEST(CommProfileTest, SettingsReadTheNarrowFields) {
    QvnProject project =
        projectWith({{"PLC_ADDRESS", "257"}, {"PORT", "5000"}, {"PASSWORD", "-2"}});
    const CommSettings settings(project);
    // With no TYPE attribute these settings report 0, while CommProfile reads the same gap as
    // UdpMaster.
    EXPECT_EQ(settings.type, 0);
    EXPECT_EQ(settings.plcAddress, 1) << "low 8 bits";
    EXPECT_EQ(settings.pcAddress, 31);
    EXPECT_EQ(settings.port, 5000);
    EXPECT_EQ(settings.pcPort, 59);
    // "-2" wraps into the unsigned 32-bit range: 4294967296 - 2 = 4294967294.
    EXPECT_EQ(settings.password, 4294967294u);
    EXPECT_EQ(settings.host, CommProfile::defaultHost);
    EXPECT_EQ(settings.timeoutMs, 5000);
}

// Without an explicit time-out the profile's own is used but capped at 2000 ms, so 1500 stays and
// 5000 becomes 2000. An explicit 500 takes precedence over the profile's 5000.
TEST(CommProfileTest, MasterTimeOuts) {
    CommProfile profile("p");
    profile.timeoutMs = 1500;
    EXPECT_EQ(profile.masterTimeoutMs(std::nullopt), 1500);
    profile.timeoutMs = 5000;
    EXPECT_EQ(profile.masterTimeoutMs(std::nullopt), 2000);
    EXPECT_EQ(profile.masterTimeoutMs(500), 500);
}

TEST(CommProfileTest, PresetsAndJson) {
    const CommProfile board = CommProfile::virtualBoard(5959, 77);
    EXPECT_EQ(board.name, "Virtuální Braxo");
    EXPECT_EQ(board.host, "127.0.0.1");
    EXPECT_EQ(board.port, 5959);
    EXPECT_EQ(board.password, 77u);
    EXPECT_EQ(CommProfile::logo8("192.168.0.3").port, 102);
    EXPECT_FALSE(CommProfile::microbit("/dev/ttyACM0").evenParity);
    EXPECT_EQ(CommProfile::esp32("/dev/ttyUSB0").timeoutMs, 2000);
    EXPECT_EQ(CommProfile::esp32("/dev/ttyUSB0").password, defaultBoardPassword);

    const nlohmann::json json = board.toJson();
    EXPECT_EQ(json.at("kind"), 2);
    EXPECT_EQ(CommProfile::fromJson(json), board);
    // Each of these keys is removed in turn from otherwise valid JSON; losing any one of them must
    // reject the whole profile instead of filling in a default.
    for (const char* key : {"name", "kind", "password", "evenParity"}) {
        nlohmann::json missing = json;
        missing.erase(key);
        EXPECT_EQ(CommProfile::fromJson(missing), std::nullopt) << key;
    }
    nlohmann::json unknownKind = json;
    // JSON is stricter than the project section, where an unknown TYPE such as 7 quietly becomes
    // UdpMaster.
    unknownKind["kind"] = 4;
    EXPECT_EQ(CommProfile::fromJson(unknownKind), std::nullopt);
}

TEST(CommProfileTest, TargetDescriptions) {
    CommProfile udp("p");
    udp.kind = Kind::UdpMaster;
    udp.host = "localhost";
    udp.port = 59;
    CommProfile network = udp;
    network.host = "10.0.0.9";
    // A profile made from a name alone is an RS485 master, so this one and its copy below take the
    // serial wording.
    CommProfile serial("p");
    serial.plcAddress = 3;
    CommProfile usb = serial;
    usb.serialPort = "/dev/serial/by-id/usb-ESP32";
    CommProfile logo = udp;
    logo.host = "";
    const struct {
        // The cases refer to the profiles above without copying them, so those must be named
        // locals that outlive the table.
        const CommProfile& profile;
        const char* plcProfile;
        const char* text;
    } cases[] = {
        {udp, "Braxo-P", "Virtuální Braxo na tomto počítači (UDP 59)"},
        {network, "Braxo", "PLC v síti 10.0.0.9:59 · profil Braxo"},
        {serial, "Braxo-P", "Braxo-P přes RS485 – USB převodník není vybrán port, adresa 3"},
        {usb, "ESP32", "ESP32 s TarvikPLC přes USB (usb-ESP32)"},
        {usb, "Arduino UNO", "Arduino UNO R3 s TarvikPLC přes USB (usb-ESP32)"},
        {usb, "BBC micro:bit", "BBC micro:bit V2 s TarvikPLC přes USB (usb-ESP32)"},
        {logo, "LOGO!", "Siemens LOGO! 8 na (zadej IP adresu) – sledování přes S7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.profile.targetDescription(c.plcProfile), c.text);
    }
}

// A master that answers only at the addresses given.
class AddressedMaster : public QbnMaster {
public:
    AddressedMaster(int address, bool answers) : m_address(address), m_answers(answers) {}
    using QbnMaster::exchange;
    std::uint8_t plcAddress() const override { return static_cast<std::uint8_t>(m_address); }
    std::uint8_t ownAddress() const override { return 31; }
    std::optional<QbNet::Frame> exchange(const QbNet::Frame& request, int retries) override {
        // EXPECT is needed here because ASSERT returns without a value and cannot compile in a
        // function that returns one. The search must send its request once, without retries, so
        // that silent addresses cost one time-out each.
        EXPECT_EQ(retries, 0);
        EXPECT_EQ(request, QbNet::Frame::shortFrame(plcAddress(), 31, 0x49));
        if (!m_answers) {
            return std::nullopt;
        }
        // The reply swaps the two addresses of the request: it goes to 31 and comes from the
        // board.
        return QbNet::Frame::shortFrame(31, plcAddress(), 0);
    }

private:
    int m_address;
    bool m_answers;
};

TEST(CommProfileTest, SerialSearchTriesEveryAddressButOurOwn) {
    CommProfile profile("p");
    std::vector<int> tried;
    std::vector<double> progress;
    const std::vector<int> found = profile.searchBoards(
        [&](double share) { progress.push_back(share); },
        [&](int address, int timeoutMs) -> std::unique_ptr<QbnMaster> {
            EXPECT_EQ(timeoutMs, 150);
            tried.push_back(address);
            // A port that fails to open at one address must not end the search. Address 4 is
            // skipped, yet it still counts as tried, and 30 is found after it.
            if (address == 4) {
                throw CommError::portOpen("/dev/ttyUSB9");
            }
            return std::make_unique<AddressedMaster>(address, address == 3 || address == 30);
        });
    EXPECT_EQ(found, (std::vector<int>{3, 30}));
    // The profile's own address is 31, which leaves 1 to 30. Asserting the size first keeps
    // front() and back() off an empty vector.
    ASSERT_EQ(tried.size(), 30u);
    EXPECT_EQ(tried.front(), 1);
    EXPECT_EQ(tried.back(), 30);
    ASSERT_EQ(progress.size(), 30u);
    // Progress is reported once per address as the share done, from 1/30 up to 1.
    EXPECT_DOUBLE_EQ(progress.front(), 1.0 / 30);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

TEST(CommProfileTest, UdpSearchFindsTheVirtualBoard) {
    testing_support::InMemoryBoard memory;
    QbnSlaveResponder responder(1, memory);
    // Port 0 lets the system pick a free port, which slave.port() then reports. The lambda refers
    // to the responder, so the slave is declared last and therefore destroyed first.
    QbnUdpSlave slave(0, 99, [&](const QbNet::Frame& f) { return responder.answer(f); });
    CommProfile profile = CommProfile::virtualBoard(slave.port(), 99);
    std::vector<double> progress;
    // One attempt, after the fresh master has learnt the slave's session.
    EXPECT_EQ(profile.searchBoards([&](double share) { progress.push_back(share); }),
              std::vector<int>{1});
    // UDP reaches one host, so the search is a single step and reports its progress just once.
    EXPECT_EQ(progress, std::vector<double>{1.0});

    profile.kind = Kind::UdpMaster;
    std::unique_ptr<QbnMaster> master = profile.makeMaster(std::nullopt, 300);
    // The state comes all the way from the board memory, which starts out running.
    EXPECT_EQ(master->status(), testing_support::InMemoryBoard::runningState);
}

} // namespace
} // namespace tarvik
