#include "compiler/PinValue.h"

#include "compiler/BlockAttributes.h"
#include "project/XmlNode.h"

namespace tarvik {

PinValue PinValue::read(const XmlNode& pin) {
    PinValue read{pin.attribute("CONSTANT_ID"), pin.attribute("VALUE"), std::nullopt,
                  pin.boolAttribute("INVERTED") == true};
    if (read.value) {
        read.number = BlockAttributes::parseDecimalValue(*read.value);
    }
    return read;
}

} // namespace tarvik
