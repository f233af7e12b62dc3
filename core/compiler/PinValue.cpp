#include "compiler/PinValue.h"

#include "project/XmlNode.h"

namespace tarvik {

PinValue PinValue::read(const QvnPin& pin) {
    return {pin.node->attribute("CONSTANT_ID"), pin.value(),
            pin.node->boolAttribute("INVERTED") == true};
}

} // namespace tarvik
