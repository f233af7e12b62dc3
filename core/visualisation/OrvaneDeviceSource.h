#pragma once

#include "visualisation/DeviceLink.h"
#include "visualisation/OrvaneDevice.h"
#include "visualisation/OrvaneDeviceTag.h"
#include "visualisation/OrvaneSource.h"
#include "visualisation/OrvaneWriteError.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace tarvik {

class SerialQueue;

/// The field devices of one document, alive: every device is polled on a queue of its own at
/// its cycle, the latest value of every tag is kept under its key, and writes, presses and
/// releases from the pages go to the device in order. A failing device shows its problem
/// text, loses its values and is tried again after max(cycle, 2 s); the others go on. Built
/// unstarted, started once, stopped for good; the host calls it from the main thread.
class OrvaneDeviceSource : public std::enable_shared_from_this<OrvaneDeviceSource> {
public:
    using Seams = OrvaneSourceSeams;
    /// How long a failed device waits at least before it is tried again.
    static constexpr std::chrono::milliseconds retryDelay{2000};
    static constexpr const char* queuePrefix = "tarvik.orvane.device.";

    /// The devices and tags of a document object; none when nothing can be polled.
    static std::shared_ptr<OrvaneDeviceSource> fromDocument(const nlohmann::json& document,
                                                            Seams seams = {});
    /// Tags of unknown devices, bad addresses or types that do not fit are left out.
    static std::shared_ptr<OrvaneDeviceSource> make(std::vector<OrvaneDevice> devices,
                                                    const std::vector<OrvaneDeviceTag>& tags,
                                                    Seams seams = {});
    ~OrvaneDeviceSource();
    OrvaneDeviceSource(const OrvaneDeviceSource&) = delete;
    OrvaneDeviceSource& operator=(const OrvaneDeviceSource&) = delete;

    /// Queues the first poll of every device.
    void start();
    /// Releases every held key and lets every poller end at its next pass; blocks on nothing.
    void stop();

    const std::vector<OrvaneDevice>& devices() const { return m_devices; }
    bool hasPollers() const { return !m_pollers.empty(); }
    /// The tag keys, in no fixed order.
    std::vector<std::string> keys() const;
    bool hasKey(const std::string& key) const { return m_addresses.contains(key); }
    /// Whether both sources poll the same tag keys.
    bool sameKeys(const OrvaneDeviceSource& other) const;
    std::optional<double> value(const std::string& key) const;
    /// Calls back with every tag key and its value (none without one), under one lock.
    void eachValue(const std::function<void(const std::string&, std::optional<double>)>& visit) const;
    bool isWritable(const std::string& key) const;
    /// The problem texts of the devices whose last poll failed, in device order.
    std::vector<std::string> problems() const;
    /// The last write the device refused: tag key and message.
    std::optional<std::pair<std::string, std::string>> lastWriteError() const;

    /// Nothing when the write is queued to the device, else why not.
    std::optional<OrvaneWriteError> write(const std::string& key, double value);
    void press(const std::string& key);
    void release(const std::string& key);

    /// One read of one tag on a link of its own: the value, or the Czech reason.
    static std::variant<double, std::string> test(const OrvaneDevice& device,
                                                  const OrvaneDeviceTag& tag);

private:
    struct Poller;
    struct Passkey {};

public:
    OrvaneDeviceSource(Passkey, std::vector<OrvaneDevice> devices,
                       const std::vector<OrvaneDeviceTag>& tags, Seams seams);

private:
    static void pass(const std::weak_ptr<OrvaneDeviceSource>& weak,
                     const std::shared_ptr<Poller>& poller);
    void schedule(const std::shared_ptr<Poller>& poller, std::chrono::milliseconds delay);

    std::vector<OrvaneDevice> m_devices;
    std::map<std::string, std::shared_ptr<Poller>> m_pollers;
    std::unordered_map<std::string, DeviceLink::Tag> m_addresses;
    Seams m_seams;

    mutable std::mutex m_lock;
    std::unordered_map<std::string, double> m_values;
    std::unordered_map<std::string, std::optional<std::string>> m_states;
    std::unordered_set<std::string> m_pressed;
    bool m_stopped = false;
    std::optional<std::pair<std::string, std::string>> m_lastWriteError;
};

} // namespace tarvik
