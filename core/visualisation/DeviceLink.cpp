/*
 * Picks the protocol from the device's driver: an S7 link for s7, a Modbus link for any other
 * value.
 */
#include "visualisation/DeviceLink.h"

#include "visualisation/ModbusLink.h"
#include "visualisation/S7Link.h"

namespace tarvik {

std::unique_ptr<DeviceLink> makeDeviceLink(const OrvaneDevice& device) {
    if (device.driver == OrvaneDevice::Driver::s7) {
        return std::make_unique<S7Link>(device);
    }
    return std::make_unique<ModbusLink>(device);
}

} // namespace tarvik
