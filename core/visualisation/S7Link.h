#pragma once

#include "comm/S7Client.h"
#include "visualisation/DeviceLink.h"

#include <memory>

namespace tarvik {

/// A device link to an S7 controller over ISO-on-TCP: all tags of one poll go out as one item
/// list, adjacent bytes of one area and data block as one item.
class S7Link : public DeviceLink {
public:
    static constexpr int timeoutMs = 2000;

    explicit S7Link(OrvaneDevice device);

    /// Connects unless connected; throws the client's error, or OrvaneDeviceError for a rack
    /// or slot that no TSAP can carry.
    void connect();
    Values poll(std::span<const Tag> tags) override;
    void write(const OrvaneDeviceAddress& address, OrvaneDeviceType type, bool swap,
               double value) override;
    void close() override;

    /// The TSAP pairs tried for a rack and slot, in order.
    static std::vector<S7Client::Tsap> tsaps(std::int64_t rack, std::int64_t slot);

private:
    OrvaneDevice m_device;
    std::unique_ptr<S7Client> m_client;
};

} // namespace tarvik
