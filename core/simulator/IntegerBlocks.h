#pragma once

namespace tarvik {
class BehaviourRegistry;
}

/// The 16-bit and 32-bit integer blocks: folds, one-operand blocks, multiplication, division
/// with remainder, limiters, bit packing, shifts and bit fields. Every result wraps at its
/// width; only a division by zero raises an error of its own.
namespace tarvik::IntegerBlocks {

/// Adds the 16-bit blocks ("IAnd" ... "Bits2Int", with "Div" and both limiters), then the
/// 32-bit ones ("LAdd" ... "Ins").
void registerBehaviours(BehaviourRegistry& registry);

} // namespace tarvik::IntegerBlocks
