/*
 * Passes the first macro input through a range limit set by the first two parameters.
 */
#include "macros/TemplateNetworks.h"

#include "macros/RangeLimit.h"

namespace tarvik {

void buildFLimiter(MacroBuilder& b) {
    RangeLimit limit = RangeLimit::place(b, 0, 0);
    limit.wire(b, {b.inputs(), 0}, {b.params(), 0}, {b.params(), 1});
    b.connect(limit.result(), b.outputs(), 0);
}

} // namespace tarvik
