/*
 * Reads a pin element's attributes into a PinValue, parsing VALUE only when it is present; without
 * it the number stays empty.
 */
#include "compiler/PinValue.h"

#include "compiler/BlockAttributes.h"
#include "project/XmlNode.h"

namespace tarvik {

PinValue PinValue::read(const XmlNode& pin) {
    PinValue read{pin.findAttribute("CONSTANT_ID"), pin.findAttribute("VALUE"), std::nullopt,
                  pin.boolAttribute("INVERTED") == true};
    if (read.value) {
        read.number = BlockAttributes::parseDecimalValue(*read.value);
    }
    return read;
}

} // namespace tarvik
