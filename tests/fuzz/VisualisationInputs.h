#pragma once

// The drives of the visualisation's fuzz targets, shared with the test that replays their kept
// inputs.

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "project/XmlText.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"
#include "visualisation/BoardSetup.h"
#include "visualisation/OrvaneDeviceAddress.h"
#include "visualisation/OrvaneDeviceError.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneJson.h"
#include "visualisation/OrvaneLanRequest.h"
#include "visualisation/OrvaneLanRoute.h"
#include "visualisation/OrvaneRemoteHub.h"
#include "visualisation/OrvaneSource.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace tarvik::fuzz {

inline void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

/// Parsing any text for either driver gives an address that fits its rules or the typed
/// rejection, and the normal form is stable.
inline void deviceAddress(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string normal = OrvaneDeviceAddress::normalize(text);
    check(OrvaneDeviceAddress::normalize(normal) == normal);
    for (const auto driver : {OrvaneDevice::Driver::modbusTcp, OrvaneDevice::Driver::s7}) {
        try {
            const OrvaneDeviceAddress address = OrvaneDeviceAddress::parse(text, driver);
            if (const auto* modbus = address.modbus()) {
                check(modbus->offset >= 0 && modbus->offset <= 65535);
            } else {
                const auto* s7 = address.s7();
                check(s7->size == 1 || s7->size == 2 || s7->size == 4);
                check(!s7->bit || (*s7->bit >= 0 && *s7->bit <= 7 && s7->size == 1));
            }
            for (const auto type : {OrvaneDeviceType::boolean, OrvaneDeviceType::integer,
                                    OrvaneDeviceType::longInt, OrvaneDeviceType::floating}) {
                address.typeProblem(type);
            }
        } catch (const OrvaneDeviceError&) {
        }
    }
}

/// Whether a message, or the text holding it, is a write, press or release of block 1.
inline bool writesTheVariable(std::string_view text) {
    auto parsed = OrvaneJson::parse(text);
    if (parsed && parsed->is_string()) {
        parsed = OrvaneJson::parse(parsed->get<std::string>());
    }
    if (!parsed || !parsed->is_object()) {
        return false;
    }
    const auto* type = OrvaneJson::member(*parsed, "t");
    const auto* key = OrvaneJson::member(*parsed, "key");
    return type != nullptr && key != nullptr && *key == "1.0" &&
           (*type == "write" || *type == "press" || *type == "release");
}

/// Any page message leaves the program's value and the document as they were unless it is a
/// valid write; no message starts devices or the historian, and nothing throws.
inline void pageMessage(const std::uint8_t* data, std::size_t size) {
    static const std::string document =
        R"({"pages":[{"elements":[{"binding":{"module":1,"pin":0}}]}]})";
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    project.addModule(*BlockCatalog::shared().blockOfType("IntVar"), "List 1", {0, 0});
    project.setOrvaneDocument(std::vector<std::uint8_t>(document.begin(), document.end()));
    const std::shared_ptr<Simulator> simulator =
        SimulatorBuilder::build(project, BlockCatalog::shared());
    OrvaneHost host(project);
    host.setSource(
        OrvaneSource::simulation(host.project(), simulator, OrvaneConnection::simulation()));
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    host.handleMessageText(text);
    if (const auto parsed = OrvaneJson::parse(text)) {
        host.handleMessage(*parsed);
    }
    if (simulator->outputValue(1, 0)->value.intValue() != 0) {
        check(writesTheVariable(text));
    }
    check(host.project().orvaneText() != nullptr && *host.project().orvaneText() == document);
    check(host.devices() == nullptr);
    check(!host.historianUsed());
}

/// Any bytes a viewer's connection sends: a request is found only with its whole declared
/// body, more bytes after it change nothing, the viewer id stays within 64 characters, and
/// every route gives a whole answer without throwing.
inline void lanRequest(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<OrvaneLanRequest> request = OrvaneLanRequest::parse(bytes);
    if (!request) {
        return;
    }
    check(!request->method.empty() && !request->path.empty());
    check(request->body.size() <= OrvaneLanRequest::maxBytes);
    check(!request->tooLong || request->body.empty());
    check(OrvaneLanRequest::parse(std::string(bytes) + "GET / HTTP/1.1\r\n\r\n") == request);
    check(request->clientId().size() <= 64 * 3);
    request->after();
    const OrvaneLanViewers viewers{
        [](const std::string& client, std::int64_t after, double) {
            check(!client.empty());
            return OrvaneLanViewers::Poll{after, {R"({"t":"values"})"}};
        },
        [](const std::string& client, std::string_view, double) { check(!client.empty()); }};
    const std::string answer = OrvaneLanRoute::route(*request, viewers, std::nullopt, 0);
    check(answer.starts_with("HTTP/1.1 ") && answer.find("\r\n\r\n") != std::string::npos);
}

/// A viewer's posted body, from an unlocked viewer of a hub over the host above: the program's
/// value changes only for a valid write, press or release, the queue stays within its bound
/// and holds JSON texts only, and nothing throws.
inline void remoteHubMessage(const std::uint8_t* data, std::size_t size) {
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    project.addModule(*BlockCatalog::shared().blockOfType("IntVar"), "List 1", {0, 0});
    const std::shared_ptr<Simulator> simulator =
        SimulatorBuilder::build(project, BlockCatalog::shared());
    auto host = std::make_shared<OrvaneHost>(project);
    host->setSource(
        OrvaneSource::simulation(host->project(), simulator, OrvaneConnection::simulation()));
    OrvaneRemoteHub hub(host);
    hub.setControl(OrvaneRemoteHub::Control::forPin("1234"));
    const std::string id(32, 'f');
    hub.handleClientMessage(id, R"({"t":"unlock","pin":"1234"})", 100);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    hub.handleClientMessage(id, text, 100);
    hub.tick(100.5);
    if (simulator->outputValue(1, 0)->value.intValue() != 0) {
        check(writesTheVariable(text));
    }
    const OrvaneRemoteHub::PollResult result = hub.poll(id, 0, 101);
    check(result.messages.size() <= OrvaneRemoteHub::maxQueued);
    for (const auto& message : result.messages) {
        check(OrvaneJson::parse(*message).has_value());
    }
}

/// A Wi‑Fi board's answer, to a scan when the first byte is even and to a status request when
/// it is odd: the networks come once each, strongest first, never more than counted, and every
/// text the board sent is valid UTF-8 once read.
inline void boardSetupAnswer(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    const std::span<const std::uint8_t> answer(data + 1, size - 1);
    const auto valid = [](const std::string& text) {
        return xmltext::checkText(text, false).fault == xmltext::TextFault::none;
    };
    if (data[0] % 2 == 0) {
        const std::vector<WifiNetwork> networks = BoardSetup::networksOf(answer);
        check(networks.empty() || networks.size() <= answer[0]);
        for (std::size_t i = 0; i < networks.size(); ++i) {
            check(valid(networks[i].ssid));
            check(networks[i].rssi >= -128 && networks[i].rssi <= 127);
            check(i == 0 || networks[i - 1].rssi >= networks[i].rssi);
            check(std::none_of(networks.begin(), networks.begin() + static_cast<std::ptrdiff_t>(i),
                               [&](const WifiNetwork& n) { return n.ssid == networks[i].ssid; }));
        }
    } else if (const auto status = BoardSetup::statusOf(answer)) {
        check(valid(status->message));
        check(status->wifi <= BoardCloudStatus::Wifi::failed);
        check(status->server <= BoardCloudStatus::Server::denied);
    }
}

} // namespace tarvik::fuzz
