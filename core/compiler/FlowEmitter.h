#pragma once

#include "compiler/CompileContext.h"
#include "compiler/FlatModule.h"
#include "compiler/FlowEncoder.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

/// Writes the jump records of one thread's If, Else, EndIf, Switch, Case, Default and
/// EndSwitch blocks and patches their offsets once the targets are known. Flow blocks are
/// matched to their partners by position in the thread's block order only.
class FlowEmitter final : public FlowEncoder {
public:
    /// Header of an If record; bit 14: jump when the condition is 0, bit 15: no condition word.
    static constexpr std::uint16_t ifHeader = 0x2058;
    /// An unconditional jump: an If whose condition is the constant 1, inverted.
    static constexpr std::uint16_t jumpHeader = 0xA058;
    static constexpr std::uint16_t switchHeader = 0x0058;

    void collectCases(std::span<const FlatModule* const> modules) override;
    void emit(const FlatModule& module, CompileContext& context,
              std::vector<std::uint8_t>& code) override;
    /// Refuses the flow blocks left open and the Case and Default blocks whose table entries
    /// were never given a target: those jumps would land on their own offset words.
    void finish(CompileContext& context, std::vector<std::uint8_t>& code) override;

    /// Appends words to the code, low byte first.
    static void append(std::vector<std::uint8_t>& code, std::span<const std::uint16_t> words);
    /// Points the offset word at `pos` to `target` (in words, from the offset word itself);
    /// nothing when `pos` is not inside the code (an If that wrote nothing has -1).
    static void patch(std::vector<std::uint8_t>& code, std::int64_t pos, std::int64_t target);

private:
    enum class Kind { ifBlock, elseBlock, switchBlock };
    /// An open If, Else or Switch.
    struct Open {
        Kind kind;
        ModuleKey key;
        std::string label;
    };

    void emitIf(const FlatModule& module, CompileContext& context, std::vector<std::uint8_t>& code);
    void emitElse(const FlatModule& module, CompileContext& context,
                  std::vector<std::uint8_t>& code);
    void emitEndIf(const FlatModule& module, CompileContext& context,
                   std::vector<std::uint8_t>& code);
    void emitSwitch(const FlatModule& module, CompileContext& context,
                    std::vector<std::uint8_t>& code);
    void emitCase(const FlatModule& module, CompileContext& context,
                  std::vector<std::uint8_t>& code);
    void emitEndSwitch(const FlatModule& module, CompileContext& context,
                       std::vector<std::uint8_t>& code);
    /// The case table entries of a Switch whose first table word will sit at `firstPos`;
    /// records the positions of their offset words.
    std::vector<std::uint16_t> switchTable(const ModuleKey& key, std::size_t firstPos);
    std::int64_t offsetPos(const ModuleKey& key) const;

    std::vector<Open> m_stack;
    std::map<ModuleKey, std::int64_t> m_offsetPos;
    std::map<ModuleKey, std::vector<const FlatModule*>> m_cases;
    std::map<ModuleKey, const FlatModule*> m_defaults;
    std::map<ModuleKey, std::vector<std::size_t>> m_caseOffsets;
    std::map<ModuleKey, std::vector<std::size_t>> m_breaks;
    std::map<ModuleKey, std::size_t> m_defaultPos;
    std::map<ModuleKey, std::size_t> m_headerEnd;
    /// The Case and Default blocks whose table entries have been given their target.
    std::set<ModuleKey> m_reached;
};

} // namespace tarvik
