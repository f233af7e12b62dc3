/*
 * Polls field devices in the background and keeps their latest values for readers on other
 * threads. The constructor turns usable tags into addresses and groups them into one poller per
 * device; start gives each poller a queue and a link, and from then on every pass schedules the
 * next. Writes join the same queue as the polls. Values, device states, pressed keys and the stop
 * flag are shared under m_lock, which is not held during device traffic. The queued work refers
 * weakly to the source, so dropping the source ends the polling.
 */
#include "visualisation/OrvaneDeviceSource.h"

#include "visualisation/OrvaneDeviceError.h"
#include "visualisation/OrvaneJson.h"
#include "visualisation/SerialQueue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tarvik {

// The queue and the link are made when polling starts, so that a source built only to be
// compared with the running one costs no thread and no socket.
struct OrvaneDeviceSource::Poller {
    OrvaneDevice device;
    std::vector<DeviceLink::Tag> tags;
    std::unique_ptr<SerialQueue> queue;
    std::unique_ptr<DeviceLink> link;
};

namespace {

// The text names the device first, as several may fail at once: an S7 device called Pump gives
// "Pump (S7): " and then the error.
std::string problemText(const OrvaneDevice& device, const std::exception& error) {
    return device.name + " (" + std::string(OrvaneDevice::displayName(device.driver)) +
           "): " + error.what();
}

} // namespace

std::shared_ptr<OrvaneDeviceSource> OrvaneDeviceSource::fromDocument(const nlohmann::json& document,
                                                                     Seams seams) {
    std::vector<OrvaneDevice> devices;
    if (const nlohmann::json* list = OrvaneJson::member(document, "devices");
        list != nullptr && list->is_array()) {
        for (const nlohmann::json& entry : *list) {
            if (auto device = OrvaneDevice::fromJson(entry)) {
                devices.push_back(std::move(*device));
            }
        }
    }
    const std::vector<OrvaneDeviceTag> tags = OrvaneDeviceTag::all(document);
    // Null means there is nothing to poll, so callers have to test the result before calling
    // start.
    if (devices.empty() || tags.empty()) {
        return nullptr;
    }
    return make(std::move(devices), tags, std::move(seams));
}

std::shared_ptr<OrvaneDeviceSource> OrvaneDeviceSource::make(std::vector<OrvaneDevice> devices,
                                                             const std::vector<OrvaneDeviceTag>& tags,
                                                             Seams seams) {
    // The source has to be owned by a shared_ptr, because start, schedule and write call
    // weak_from_this, which yields an empty pointer for any other object.
    auto source =
        std::make_shared<OrvaneDeviceSource>(Passkey{}, std::move(devices), tags, std::move(seams));
    return source->hasPollers() ? source : nullptr;
}

OrvaneDeviceSource::OrvaneDeviceSource(Passkey, std::vector<OrvaneDevice> devices,
                                       const std::vector<OrvaneDeviceTag>& tags, Seams seams)
    : m_devices(std::move(devices)), m_seams(std::move(seams)) {
    std::map<std::string, std::vector<DeviceLink::Tag>> byDevice;
    for (const OrvaneDeviceTag& tag : tags) {
        const auto device = std::find_if(m_devices.begin(), m_devices.end(),
                                         [&](const OrvaneDevice& d) { return d.id == tag.device; });
        if (device == m_devices.end()) {
            continue;
        }
        std::optional<OrvaneDeviceAddress> address;
        // An address that does not parse, or does not suit its type, only costs its own tag: the
        // key is then missing from keys() and a write to it is answered as read-only.
        try {
            address = OrvaneDeviceAddress::parse(tag.address, device->driver);
        } catch (const OrvaneDeviceError&) {
            continue;
        }
        if (address->typeProblem(tag.type)) {
            continue;
        }
        DeviceLink::Tag entry{tag, *address, tag.key()};
        // The first tag with a given key wins and is polled once. emplace copies the entry, so it
        // is still whole when it is moved into the device's list.
        if (m_addresses.emplace(entry.key, entry).second) {
            byDevice[tag.device].push_back(std::move(entry));
        }
    }
    for (const OrvaneDevice& device : m_devices) {
        const auto list = byDevice.find(device.id);
        // A device without a single usable tag gets no poller, so it is never contacted and
        // reports no problem.
        if (list != byDevice.end()) {
            auto poller = std::make_shared<Poller>();
            poller->device = device;
            poller->tags = list->second;
            m_pollers[device.id] = std::move(poller);
        }
    }
}

OrvaneDeviceSource::~OrvaneDeviceSource() = default;

// Cannot be part of the constructor, where weak_from_this is still empty. Queue and link are both
// set before the first pass is queued, since pass uses them without checking.
void OrvaneDeviceSource::start() {
    for (const auto& [id, poller] : m_pollers) {
        std::string label = queuePrefix + id;
        poller->queue = m_seams.queue ? m_seams.queue(std::move(label))
                                      : std::make_unique<SerialQueue>(std::move(label));
        poller->link = makeDeviceLink(poller->device);
        poller->queue->async(
            [weak = weak_from_this(), poller = poller] { pass(weak, poller); });
    }
}

// Called at the end of a pass, so a device has no more than one pass pending and the time between
// two polls is the delay plus the duration of the poll.
void OrvaneDeviceSource::schedule(const std::shared_ptr<Poller>& poller,
                                  std::chrono::milliseconds delay) {
    auto next = [weak = weak_from_this(), poller] { pass(weak, poller); };
    if (m_seams.after) {
        m_seams.after(*poller->queue, delay, std::move(next));
    } else {
        poller->queue->asyncAfter(delay, std::move(next));
    }
}

void OrvaneDeviceSource::pass(const std::weak_ptr<OrvaneDeviceSource>& weak,
                              const std::shared_ptr<Poller>& poller) {
    // The strong pointer keeps the source alive for the whole pass. If the source is already gone,
    // returning without scheduling ends the chain.
    const std::shared_ptr<OrvaneDeviceSource> self = weak.lock();
    if (!self) {
        return;
    }
    {
        const std::lock_guard guard(self->m_lock);
        // The stop flag is looked at only when a pass begins, so a poll already under way finishes
        // first and the link is closed by the next pass.
        if (self->m_stopped) {
            poller->link->close();
            return;
        }
    }
    DeviceLink::Values values;
    std::optional<std::string> problem;
    try {
        // Runs without m_lock, so a slow or unreachable device does not hold up value, problems or
        // writes to other devices.
        values = poller->link->poll(poller->tags);
        std::erase_if(values, [](const auto& entry) { return !std::isfinite(entry.second); });
    } catch (const std::exception& error) {
        // A failed poll closes the link and empties the result, which makes the loop below remove
        // every value of this device, so no stale reading is shown as current.
        problem = problemText(poller->device, error);
        poller->link->close();
        values.clear();
    }
    {
        const std::lock_guard guard(self->m_lock);
        for (const DeviceLink::Tag& tag : poller->tags) {
            if (const auto found = values.find(tag.key); found != values.end()) {
                self->m_values[tag.key] = found->second;
            } else {
                self->m_values.erase(tag.key);
            }
        }
        // An entry without a text means the last poll succeeded, while no entry at all means the
        // first poll has not finished. write accepts values only in the former case.
        self->m_states[poller->device.id] = problem;
    }
    const std::chrono::milliseconds cycle(poller->device.cycle);
    // After a failure the longer of cycle and retryDelay applies, so a fast cycle does not hammer
    // a device that is not answering.
    self->schedule(poller, problem ? std::max(cycle, retryDelay) : cycle);
}

// Queues a 0 for each key still pressed, so that no button stays on in the device, then blocks
// further writes. The flag is set last because write refuses everything once it is set.
void OrvaneDeviceSource::stop() {
    std::unordered_set<std::string> pressed;
    {
        const std::lock_guard guard(m_lock);
        pressed = m_pressed;
    }
    for (const std::string& key : pressed) {
        bool held = false;
        {
            const std::lock_guard guard(m_lock);
            // release may run at the same time; whichever call erases the key sends the 0, and the
            // other finds nothing. The lock is let go before write, which takes it itself.
            held = m_pressed.erase(key) > 0;
        }
        if (held) {
            write(key, 0);
        }
    }
    const std::lock_guard guard(m_lock);
    m_stopped = true;
}

// m_addresses is filled by the constructor and only read afterwards, which is why this method and
// isWritable take no lock.
std::vector<std::string> OrvaneDeviceSource::keys() const {
    std::vector<std::string> keys;
    keys.reserve(m_addresses.size());
    for (const auto& [key, tag] : m_addresses) {
        keys.push_back(key);
    }
    return keys;
}

// Keys are unique within each map, so equal sizes and one-way containment prove the sets equal.
// Addresses, types and device settings are not compared.
bool OrvaneDeviceSource::sameKeys(const OrvaneDeviceSource& other) const {
    if (m_addresses.size() != other.m_addresses.size()) {
        return false;
    }
    return std::all_of(m_addresses.begin(), m_addresses.end(),
                       [&](const auto& entry) { return other.m_addresses.contains(entry.first); });
}

std::optional<double> OrvaneDeviceSource::value(const std::string& key) const {
    const std::lock_guard guard(m_lock);
    const auto found = m_values.find(key);
    return found != m_values.end() ? std::optional(found->second) : std::nullopt;
}

// Visits every key, also those without a current value. The visitor runs with m_lock held, so it
// should be brief and must not call methods that take the lock, such as value or write.
void OrvaneDeviceSource::eachValue(
    const std::function<void(const std::string&, std::optional<double>)>& visit) const {
    const std::lock_guard guard(m_lock);
    for (const auto& [key, tag] : m_addresses) {
        const auto found = m_values.find(key);
        visit(key, found != m_values.end() ? std::optional(found->second) : std::nullopt);
    }
}

bool OrvaneDeviceSource::isWritable(const std::string& key) const {
    const auto found = m_addresses.find(key);
    return found != m_addresses.end() && found->second.address.isWritable();
}

std::vector<std::string> OrvaneDeviceSource::problems() const {
    const std::lock_guard guard(m_lock);
    std::vector<std::string> texts;
    // Going through m_devices gives the texts in the order of the device list, whatever order
    // m_states has.
    for (const OrvaneDevice& device : m_devices) {
        const auto state = m_states.find(device.id);
        if (state != m_states.end() && state->second) {
            texts.push_back(*state->second);
        }
    }
    return texts;
}

// Gives the key and text of the most recent failed write; a later successful write does not clear
// it.
std::optional<std::pair<std::string, std::string>> OrvaneDeviceSource::lastWriteError() const {
    const std::lock_guard guard(m_lock);
    return m_lastWriteError;
}

// A result of none means the write was queued, not that the device took it; a failure after that
// shows up only in lastWriteError. The refusals are checked in order: unknown or read-only key,
// non-finite value, then connection.
std::optional<OrvaneWriteError> OrvaneDeviceSource::write(const std::string& key, double value) {
    const auto found = m_addresses.find(key);
    if (found == m_addresses.end() || !found->second.address.isWritable()) {
        return OrvaneWriteError::readOnly();
    }
    const DeviceLink::Tag& tag = found->second;
    const auto poller = m_pollers.find(tag.tag.device);
    if (poller == m_pollers.end()) {
        return OrvaneWriteError::readOnly();
    }
    if (!std::isfinite(value)) {
        return OrvaneWriteError::outOfRange(std::nullopt, std::nullopt);
    }
    {
        const std::lock_guard guard(m_lock);
        const auto state = m_states.find(tag.tag.device);
        // This also covers calls before start: no state exists yet, so the method returns before
        // it touches the poller's empty queue.
        if (m_stopped || state == m_states.end() || state->second) {
            return OrvaneWriteError::notConnected();
        }
    }
    // The task owns copies of the tag and a share of the poller, so the link stays valid even if
    // the source is destroyed before the task runs; results are then simply not recorded.
    poller->second->queue->async([weak = weak_from_this(), poller = poller->second, tag, value] {
        try {
            poller->link->write(tag.address, tag.tag.type, tag.tag.swap, value);
        } catch (const std::exception& error) {
            if (const auto self = weak.lock()) {
                const std::lock_guard guard(self->m_lock);
                self->m_lastWriteError = std::pair(tag.key, std::string(error.what()));
            }
            return;
        }
        if (const auto self = weak.lock()) {
            const std::lock_guard guard(self->m_lock);
            // Shows the written value at once, without waiting for the next poll. A BOOL is stored
            // as 1 or 0, so writing 5 reads back as 1.
            self->m_values[tag.key] =
                tag.tag.type == OrvaneDeviceType::boolean ? (value != 0 ? 1.0 : 0.0) : value;
        }
    });
    return std::nullopt;
}

void OrvaneDeviceSource::press(const std::string& key) {
    // The key is remembered only when the write was accepted, so release sends no 0 for a press
    // that was refused.
    if (!write(key, 1)) {
        const std::lock_guard guard(m_lock);
        m_pressed.insert(key);
    }
}

void OrvaneDeviceSource::release(const std::string& key) {
    bool held = false;
    {
        const std::lock_guard guard(m_lock);
        // Erasing under the lock makes the 0 go out once per remembered press, even when release
        // is called twice or stop runs alongside it.
        held = m_pressed.erase(key) > 0;
    }
    if (held) {
        write(key, 0);
    }
}

// Reads one tag once over a link of its own, apart from any running poller, and gives the value or
// the text to show. The caller waits for the device meanwhile. Address and type are checked first,
// so a mistake there is reported without contacting the device.
std::variant<double, std::string> OrvaneDeviceSource::test(const OrvaneDevice& device,
                                                           const OrvaneDeviceTag& tag) {
    std::optional<OrvaneDeviceAddress> address;
    try {
        address = OrvaneDeviceAddress::parse(tag.address, device.driver);
    } catch (const OrvaneDeviceError& error) {
        return error.message();
    }
    if (auto problem = address->typeProblem(tag.type)) {
        return std::move(*problem);
    }
    const std::unique_ptr<DeviceLink> link = makeDeviceLink(device);
    const DeviceLink::Tag entry{tag, *address, tag.key()};
    std::variant<double, std::string> result;
    try {
        const DeviceLink::Values values = link->poll(std::span(&entry, 1));
        const auto found = values.find(entry.key);
        if (found != values.end()) {
            result = found->second;
        } else {
            result = std::string("Zařízení hodnotu neposlalo.");
        }
    } catch (const OrvaneDeviceError& error) {
        result = error.message();
    } catch (const std::exception& error) {
        std::string text = error.what();
        if (device.driver == OrvaneDevice::Driver::s7) {
            text += " (S7-1200/1500: v TIA Portalu zapni „Permit access with PUT/GET“ a u DB "
                    "vypni „Optimized block access“.)";
        }
        result = std::move(text);
    }
    // Reached after success and after either kind of error, since both handlers only fill in the
    // result.
    link->close();
    return result;
}

} // namespace tarvik
