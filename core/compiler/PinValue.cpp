#include "compiler/PinValue.h"

#include "compiler/BlockAttributes.h"
#include "project/XmlNode.h"

namespace tarvik {

PinValue PinValue::read(const QvnPin& pin) {
    PinValue read{pin.node->attribute("CONSTANT_ID"), pin.value(), std::nullopt,
                  pin.node->boolAttribute("INVERTED") == true};
    if (read.value) {
        read.number = BlockAttributes::parseDecimalValue(*read.value);
    }
    return read;
}

} // namespace tarvik
