#pragma once

#include "visualisation/OrvaneDevice.h"
#include "visualisation/OrvaneDeviceAddress.h"
#include "visualisation/OrvaneDeviceTag.h"

#include <memory>
#include <span>
#include <string>
#include <unordered_map>

namespace tarvik {

/// The protocol side of one field device: reads its tags and writes one value. A link is used
/// from one thread at a time (its device's queue, or the device test that owns it) and has no
/// lock of its own; failures are thrown as the clients' errors or OrvaneDeviceError.
class DeviceLink {
public:
    /// A tag with its parsed address and its key.
    struct Tag {
        OrvaneDeviceTag tag;
        OrvaneDeviceAddress address;
        std::string key;
    };
    using Values = std::unordered_map<std::string, double>;

    virtual ~DeviceLink() = default;

    /// The value of every tag that could be read, by tag key.
    virtual Values poll(std::span<const Tag> tags) = 0;
    virtual void write(const OrvaneDeviceAddress& address, OrvaneDeviceType type, bool swap,
                       double value) = 0;
    /// Drops the connection; the next poll or write connects again.
    virtual void close() = 0;
};

/// A Modbus or an S7 link for the device, not connected yet.
std::unique_ptr<DeviceLink> makeDeviceLink(const OrvaneDevice& device);

} // namespace tarvik
