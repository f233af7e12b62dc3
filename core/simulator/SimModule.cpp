/*
 * Builds a module from its setup and derives what running it needs: zeroed outputs, the enable
 * flags and the flow-control kind. The constructor moves the setup's parts into the members, so
 * its body reads the members and no longer the setup.
 */
#include "simulator/SimModule.h"

#include <array>

namespace tarvik {

namespace {

FlowKind flowKindOf(std::string_view type) {
    static constexpr std::array<std::pair<std::string_view, FlowKind>, 7> kinds = {{
        {"If", FlowKind::ifBlock},
        {"Else", FlowKind::elseBlock},
        {"EndIf", FlowKind::endIf},
        {"Switch", FlowKind::switchBlock},
        {"Case", FlowKind::caseBlock},
        {"Default", FlowKind::defaultBlock},
        {"EndSwitch", FlowKind::endSwitch},
    }};
    for (const auto& [name, kind] : kinds) {
        if (name == type) {
            return kind;
        }
    }
    // Block types outside the table are ordinary blocks without flow control.
    return FlowKind::none;
}

} // namespace

SimModule::SimModule(Setup setup, const CatalogView& catalog)
    : inputs(std::move(setup.inputs)), outputTypes(std::move(setup.outputTypes)), id(setup.id),
      type(std::move(setup.type)), node(std::move(setup.node)), thread(setup.thread),
      order(setup.order), orderKey(std::move(setup.orderKey)), params(std::move(setup.params)),
      outputLabels(std::move(setup.outputLabels)) {
    outputs = std::vector<PinState>(outputTypes.size());
    // Needs the outputs already sized, since it fills existing entries only.
    resetOutputs();
    hasEnable = !inputs.empty() && inputs.front().label == "En";
    const BlockDef* def = node ? catalog.block(node->attribute("GUID").value_or("")) : nullptr;
    // Without a node, a catalog entry or a call layout in it, the label of the first input
    // decides.
    isP1 = def != nullptr && def->code ? def->code->hasEnable : hasEnable;
    flow = flowKindOf(type);
}

void SimModule::resetOutputs() {
    for (std::size_t i = 0; i < outputTypes.size() && i < outputs.size(); ++i) {
        outputs[i] = {SimValue::zero(outputTypes[i]), 0};
    }
    // Applied after the zeros so that forced values win; an index without an output is ignored.
    for (const auto& [index, value] : userValues) {
        if (index >= 0 && static_cast<std::size_t>(index) < outputs.size()) {
            outputs[static_cast<std::size_t>(index)] = {value, 0};
        }
    }
}

} // namespace tarvik
