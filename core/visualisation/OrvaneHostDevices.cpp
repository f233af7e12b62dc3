/*
 * Keeps the polling of field devices in step with the document and the page mode, and handles the
 * page messages meant for devices. A refresh compares the document generation with the one last
 * acted on and replaces the running source only if its devices or keys differ. Messages are
 * claimed by type and by the "dev:" prefix of the key; an empty optional tells the caller to
 * handle the message itself.
 */
#include "visualisation/OrvaneHost.h"

#include "visualisation/BackgroundPool.h"
#include "visualisation/OrvaneDeviceSource.h"
#include "visualisation/OrvaneJson.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvik {

namespace {

std::optional<std::string> deviceKey(const nlohmann::json& message) {
    const nlohmann::json* key = OrvaneJson::member(message, "key");
    auto text = key != nullptr ? OrvaneJson::text(*key) : std::nullopt;
    if (!text || !text->starts_with("dev:")) {
        return std::nullopt;
    }
    return text;
}

std::string textOr(const nlohmann::json& message, const char* key) {
    const nlohmann::json* value = OrvaneJson::member(message, key);
    return value != nullptr ? OrvaneJson::text(*value).value_or("") : "";
}

} // namespace

void OrvaneHost::refreshDevices() {
    refreshDevices(documentGeneration());
}

void OrvaneHost::refreshDevices(std::uint64_t generation) {
    const std::string* text = m_lastMode == "run" && m_seenText ? &*m_seenText : nullptr;
    // A generation is wanted only in mode "run" with a document. With polling built at generation
    // 3, another refresh at 3 returns at once, an edit gives 4 and reads the document again, and
    // leaving "run" gives none, which differs from 3 and stops polling.
    const auto wanted = text != nullptr ? std::optional(generation) : std::nullopt;
    if (wanted == m_devicesGeneration) {
        return;
    }
    m_devicesGeneration = wanted;
    std::shared_ptr<OrvaneDeviceSource> fresh;
    if (text != nullptr) {
        if (const auto parsed = OrvaneJson::parse(*text); parsed && parsed->is_object()) {
            fresh = OrvaneDeviceSource::fromDocument(*parsed, m_deviceSeams);
        }
    }
    if (m_devices) {
        // An edit that leaves devices and keys alone keeps the running source, so its polling goes
        // on undisturbed; the fresh one is dropped without being started.
        if (fresh && fresh->devices() == m_devices->devices() && fresh->sameKeys(*m_devices)) {
            return;
        }
        m_devices->stop();
    }
    m_devices = std::move(fresh);
    ++m_devicesBuilt;
    if (m_devices) {
        m_devices->start();
    }
}

void OrvaneHost::stopDevices() {
    if (m_devices) {
        m_devices->stop();
    }
    m_devices.reset();
    ++m_devicesBuilt;
    m_devicesGeneration.reset();
    // Clearing the mode keeps a later refresh from starting the polling until the mode is "run"
    // again.
    m_lastMode.clear();
}

std::optional<OrvaneHostEvent> OrvaneHost::handleDeviceMessage(const nlohmann::json& message) {
    const std::string type = textOr(message, "t");
    const auto none = OrvaneHostEvent::of(OrvaneHostEvent::Kind::none);
    if (type == "write" || type == "press" || type == "release") {
        const auto key = deviceKey(message);
        if (!key) {
            return std::nullopt;
        }
        // A "dev:" key is claimed even while nothing is polled, or the caller would try it as a
        // program binding.
        if (!m_devices) {
            return none;
        }
        if (type == "write") {
            const nlohmann::json* value = OrvaneJson::member(message, "value");
            if (const auto number = value != nullptr ? OrvaneJson::number(*value) : std::nullopt) {
                m_devices->write(*key, *number);
            }
        } else if (type == "press") {
            m_devices->press(*key);
        } else {
            m_devices->release(*key);
        }
        return none;
    }
    if (type != "deviceTest") {
        return std::nullopt;
    }
    const std::string id = textOr(message, "id");
    const nlohmann::json* deviceObject = OrvaneJson::member(message, "device");
    auto device = deviceObject != nullptr ? OrvaneDevice::fromJson(*deviceObject) : std::nullopt;
    std::optional<OrvaneDeviceTag> tag;
    if (device) {
        const nlohmann::json* swap = OrvaneJson::member(message, "swap");
        // The test's fields are put into the form of a tag's source, so that
        // OrvaneDeviceTag::fromJson can read them; a "swap" that is missing or no boolean counts
        // as false.
        const nlohmann::json source{
            {"kind", "device"},
            {"device", device->id},
            {"address", textOr(message, "address")},
            {"type", textOr(message, "type")},
            {"swap", swap != nullptr && swap->is_boolean() && swap->get<bool>()}};
        tag = OrvaneDeviceTag::fromJson(source, std::nullopt);
    }
    if (!device || !tag) {
        return OrvaneHostEvent::reply(deviceTestReply(
            id, std::string("Zařízení nemá ovladač a adresu IP, nebo chybí typ hodnoty.")));
    }
    if (m_post) {
        // Everything is captured by copy, and the host not at all, as the task may outlast this
        // call and the message. The reply comes through the post; without one the test runs below
        // in the calling thread.
        BackgroundPool::shared().async([post = m_post, id, device = *device, tag = *tag] {
            post(deviceTestReply(id, OrvaneDeviceSource::test(device, tag)));
        });
        return none;
    }
    return OrvaneHostEvent::reply(deviceTestReply(id, OrvaneDeviceSource::test(*device, *tag)));
}

std::string OrvaneHost::deviceTestReply(const std::string& id,
                                        const std::variant<double, std::string>& result) {
    nlohmann::json reply{{"t", "deviceTest"}, {"id", id}};
    if (const double* value = std::get_if<double>(&result)) {
        reply["ok"] = true;
        // JSON has no NaN or infinity: such a value is sent as null with "ok" still true.
        reply["value"] = std::isfinite(*value) ? OrvaneJson::numberValue(*value) : nlohmann::json();
    } else {
        reply["ok"] = false;
        reply["error"] = std::get<std::string>(result);
    }
    return OrvaneJson::write(reply).value_or("{}");
}

} // namespace tarvik
