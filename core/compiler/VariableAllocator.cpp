/*
 * Hands out the board's RAM to block outputs and enters each variable in the context's table of
 * its block, under the output's name. Bits and the blocks that need a whole word for them come
 * first, then the remaining int, long and float outputs, all drawn from one Pools object. Last,
 * "Yes" outputs borrow the variable found at the start of their chain. Each pass leaves names
 * already in a table alone, so the order of the passes and of the blocks decides the addresses.
 * When a pool is exhausted, the output stays out of the table.
 */
#include "compiler/VariableAllocator.h"

#include "compiler/BlockOutput.h"
#include "compiler/BlockOutputs.h"
#include "project/XmlNode.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace tarvik {

namespace {

/// The free RAM of the board while the variables are handed out. Taken places are never given
/// back, so each search can start where the last one stopped.
class Pools {
public:
    // Reserved int words are passed over by starting both cursors behind them, and their masks
    // stay zero; reserved long and float slots are marked as taken. So ten reserved longs alone
    // make longCount() 10, while reserved int words enter intCount() only once a word above them
    // is used.
    Pools(int intStart, int longReserved, int floatReserved)
        : m_wordCursor(intStart), m_bitCursor(intStart), m_longs(VariableAllocator::longSlots),
          m_floats(VariableAllocator::floatSlots) {
        reserve(m_longs, longReserved, m_longCursor);
        reserve(m_floats, floatReserved, m_floatCursor);
    }

    std::optional<int> wholeWord() {
        // A word with even one bit in use is skipped for good by this cursor, but bit() can still
        // fill it.
        while (m_wordCursor < VariableAllocator::intWords && m_words[m_wordCursor] != 0) {
            ++m_wordCursor;
        }
        if (m_wordCursor >= VariableAllocator::intWords) {
            return std::nullopt;
        }
        // The full mask keeps bit() from sharing the word. The cursor stays here, and the next
        // call steps past it.
        m_words[m_wordCursor] = 0xFFFF;
        return m_wordCursor;
    }

    std::optional<VarRef> bit() {
        while (m_bitCursor < VariableAllocator::intWords && m_words[m_bitCursor] == 0xFFFF) {
            ++m_bitCursor;
        }
        if (m_bitCursor >= VariableAllocator::intWords) {
            return std::nullopt;
        }
        // The search above stopped at a word with a clear bit, so b ends at 15 at the latest. The
        // cursor stays on the word until it is full: a mask of 0x0007 yields bit 3 and becomes
        // 0x000F.
        std::uint16_t& mask = m_words[m_bitCursor];
        int b = 0;
        while (mask & (1u << b)) {
            ++b;
        }
        mask = static_cast<std::uint16_t>(mask | (1u << b));
        return VarRef::bitOf(m_bitCursor, b);
    }

    std::optional<VarRef> longSlot() {
        auto i = take(m_longs, m_longCursor);
        return i ? std::optional(VarRef::longSlot(*i)) : std::nullopt;
    }
    std::optional<VarRef> floatSlot() {
        auto i = take(m_floats, m_floatCursor);
        return i ? std::optional(VarRef::floatSlot(*i)) : std::nullopt;
    }

    // One more than the highest word in use, gaps included: with words 0 and 5 in use the answer
    // is 6.
    int intCount() const {
        for (int w = VariableAllocator::intWords - 1; w >= 0; --w) {
            if (m_words[w] != 0) {
                return w + 1;
            }
        }
        return 0;
    }
    int longCount() const { return count(m_longs); }
    int floatCount() const { return count(m_floats); }

private:
    static void reserve(std::vector<bool>& pool, int reserved, int& cursor) {
        // The value may exceed this pool, because Allocation::reserved() limits it by the number
        // of int words whatever the pool.
        const int n = std::clamp(reserved, 0, static_cast<int>(pool.size()));
        std::fill(pool.begin(), pool.begin() + n, true);
        cursor = n;
    }
    // The cursor moves past taken slots only, and once it reaches the end it stays there, so later
    // calls fail at once.
    static std::optional<int> take(std::vector<bool>& pool, int& cursor) {
        while (cursor < static_cast<int>(pool.size()) && pool[cursor]) {
            ++cursor;
        }
        if (cursor >= static_cast<int>(pool.size())) {
            return std::nullopt;
        }
        pool[cursor] = true;
        return cursor;
    }
    static int count(const std::vector<bool>& pool) {
        for (int i = static_cast<int>(pool.size()) - 1; i >= 0; --i) {
            if (pool[i]) {
                return i + 1;
            }
        }
        return 0;
    }

    // The int words need two cursors: a partly filled word is where bit() goes on, but wholeWord()
    // has to pass it.
    int m_wordCursor;
    int m_bitCursor;
    int m_longCursor = 0;
    int m_floatCursor = 0;
    // One mask per int word with a set bit for each taken one: 0 is a free word, 0xFFFF a full
    // word or one taken whole.
    std::array<std::uint16_t, VariableAllocator::intWords> m_words{};
    std::vector<bool> m_longs;
    std::vector<bool> m_floats;
};

class Allocation {
public:
    explicit Allocation(CompileContext& context)
        : m_context(context), m_outputs(context),
          m_pools(reservedStart(context), reserved(context, "LongRamDataReserved"),
                  reserved(context, "FloatRamDataReserved")) {}

    void run() {
        // Bits first over the whole program, so they fill the lowest words; then the words.
        bitPass();
        // Every word used so far holds bits, and no later pass makes a bit in a new word.
        const bool bitsReachable = m_pools.intCount() <= VariableAllocator::bitWords;
        wordPass();
        // The totals can be read before the last pass, because "Yes" outputs reuse existing
        // variables and take nothing from the pools.
        m_context.maxInt = m_pools.intCount();
        m_context.maxLong = m_pools.longCount();
        m_context.maxFloat = m_pools.floatCount();
        passThroughPass();
        if (!bitsReachable) {
            reportUnreachableBits();
        }
    }

private:
    static int reserved(const CompileContext& context, std::string_view key) {
        // Clamped while the value is still 64 bits wide, so the cast cannot cut it; a negative
        // reservation counts as 0.
        return static_cast<int>(
            std::clamp<std::int64_t>(context.profileInt(key, 0), 0, VariableAllocator::intWords));
    }
    static int reservedStart(const CompileContext& context) {
        return reserved(context, "IntRamDataReserved");
    }

    // The named types take a whole word, so that their bits lie side by side and can also be read
    // as one int. Other blocks get single bits, packed into shared words in program order.
    void bitPass() {
        for (const FlatModule& module : m_context.flat) {
            CompileContext::OutputVars& table = m_context.outputVars(module);
            const std::string_view type = module.type();
            if (type == "8xDI") {
                digitalInputs(module, table);
            } else if (type == "IIC_9xDI" || type == "IIC_9xDICnt") {
                busInputs(module, table);
            } else if (type == "Int2Bits") {
                wordBits(module, table);
            } else {
                remainingBits(module, table);
            }
        }
    }

    void digitalInputs(const FlatModule& module, CompileContext::OutputVars& table) {
        const std::optional<int> w = m_pools.wholeWord();
        if (!w) {
            return;
        }
        const auto mask =
            static_cast<std::uint16_t>(module.module().node->numberAttribute("PIN_MASK", 255));
        // k numbers the visible outputs and p the bits of the word, and they drift apart where the
        // mask has gaps. A mask of 0x05 puts the first output on bit 0 and the second on bit 2.
        int k = 0;
        for (int p = 0; p < 16; ++p) {
            if (mask & (1u << p)) {
                table.try_emplace(visibleOutputName(k++), VarRef::bitOf(*w, p));
            }
        }
        // The name "word" stands for the same RAM as the bits above, not for a second word.
        table.try_emplace("word", VarRef::intWord(*w));
    }

    void busInputs(const FlatModule& module, CompileContext::OutputVars& table) {
        const std::optional<int> w = m_pools.wholeWord();
        if (!w) {
            return;
        }
        for (int k = 0; k < 9; ++k) {
            table.try_emplace(visibleOutputName(k), VarRef::bitOf(*w, k));
        }
        table.try_emplace("word", VarRef::intWord(*w));
        // The nine names are in the table by now and are skipped, so this serves the block's
        // further boolean outputs. Outputs of other types wait for wordPass(), which does not pass
        // over these blocks.
        remainingBits(module, table);
    }

    void wordBits(const FlatModule& module, CompileContext::OutputVars& table) {
        const std::optional<int> w = m_pools.wholeWord();
        if (!w) {
            return;
        }
        const auto n = static_cast<int>(module.pinCount(PinKind::output));
        // A word has sixteen bits; further outputs are refused and get none.
        if (n > 16) {
            m_context.errors.push_back("Blok " + module.label() + " [Int2Bits] má " +
                                       std::to_string(n) + " výstupů, slovo jich má jen 16");
        }
        for (int k = 0; k < std::min(n, 16); ++k) {
            table.try_emplace(visibleOutputName(k), VarRef::bitOf(*w, k));
        }
        table.try_emplace("word", VarRef::intWord(*w));
        // The output feeding this block is given the same word, so a value stored there shows up
        // in the bits without being copied. This has to happen before wordPass(), which would
        // otherwise give that output a word of its own. An output that already has a variable
        // keeps it.
        const std::optional<Resolved> source = module.resolve(0, false);
        if (source && source->isWire()) {
            m_context.outputVars(source->wire.key)
                .try_emplace(source->wire.out, VarRef::intWord(*w));
        }
    }

    void remainingBits(const FlatModule& module, CompileContext::OutputVars& table) {
        const std::vector<BlockOutputs::Output>& outputs = m_outputs.outputs(module);
        for (const BlockOutputs::Output& output : outputs) {
            if (output.type == PinDataType::boolean && !table.contains(output.name)) {
                if (auto ref = m_pools.bit()) {
                    add(table, outputs, output.name, *ref);
                }
            }
        }
    }

    /// Adds a variable to a block's table. The first one makes room for every output of the
    /// list, so that a table allocates once, and a block that gets no variable (the RAM is
    /// full) allocates nothing.
    static void add(CompileContext::OutputVars& table,
                    const std::vector<BlockOutputs::Output>& outputs, const std::string& name,
                    VarRef ref) {
        if (table.empty()) {
            table.reserve(outputs.size());
        }
        table.emplace(name, ref);
    }

    void wordPass() {
        for (const FlatModule& module : m_context.flat) {
            // These two types got everything they will get in bitPass(), "word" included.
            if (module.type() == "8xDI" || module.type() == "Int2Bits") {
                continue;
            }
            CompileContext::OutputVars& table = m_context.outputVars(module);
            const std::vector<BlockOutputs::Output>& outputs = m_outputs.outputs(module);
            for (const BlockOutputs::Output& output : outputs) {
                // The name may come from this block's own turn in bitPass(), or from an Int2Bits
                // block that placed its word on this output.
                if (table.contains(output.name)) {
                    continue;
                }
                std::optional<VarRef> ref;
                switch (output.type) {
                // A boolean still without a variable found no room in bitPass(). Making a bit here
                // would upset the check in run(), which counts the words before this pass.
                case PinDataType::boolean:
                    break;
                case PinDataType::longInt:
                    ref = m_pools.longSlot();
                    break;
                case PinDataType::floating:
                    ref = m_pools.floatSlot();
                    break;
                case PinDataType::integer:
                case PinDataType::any:
                    // An output of type "any" is stored as an int and takes a whole word like one.
                    if (auto w = m_pools.wholeWord()) {
                        ref = VarRef::intWord(*w);
                    }
                    break;
                }
                // With the pool empty the output gets no entry, and RecordWriter::outputWord()
                // then answers 0 for it.
                if (ref) {
                    add(table, outputs, output.name, *ref);
                }
            }
        }
    }

    /// Each "Yes" output ends on the variable of the first real source of its chain; the
    /// chain is followed once, whatever the order of its blocks in the program.
    void passThroughPass() {
        // One output of a "Yes" block. The block's address serves as its identity, so the modules
        // must stay in place during the pass.
        struct Node {
            const FlatModule* module;
            std::int64_t pin;
            bool operator<(const Node& o) const {
                return std::tie(module, pin) < std::tie(o.module, o.pin);
            }
        };
        // Outputs whose chain led to no variable, kept across all blocks so that a chain sharing
        // their tail stops as soon as it meets one.
        std::set<Node> failed;
        m_context.forEachBlockOfType("Yes", [&](const FlatModule& yes) {
            const auto count = static_cast<std::int64_t>(yes.pinCount(PinKind::output));
            for (std::int64_t p = 0; p < count; ++p) {
                std::vector<Node> path;
                std::set<Node> onPath;
                std::optional<VarRef> found;
                Node node{&yes, p};
                // Walks from an output back towards its source. If A's output 0 is fed by B's
                // output 2, and that by an int output in word 40, the path is A0, B2 and both end
                // up with word 40. When B's turn comes, its output has a variable and the walk
                // ends at the first test.
                while (true) {
                    if (auto own = m_context.variable(*node.module, visibleOutputName(node.pin))) {
                        found = own;
                        break;
                    }
                    // The second test catches blocks wired in a ring: meeting a node again means
                    // the chain has no source, and without it the loop would not end.
                    if (failed.contains(node) || !onPath.insert(node).second) {
                        break;
                    }
                    path.push_back(node);
                    // Output number p of a "Yes" block passes on input number p, so the pin number
                    // serves for both.
                    const std::optional<Resolved> source = node.module->resolve(node.pin, false);
                    if (!source || !source->isWire()) {
                        break;
                    }
                    const FlatModule* next = m_context.addressedModule(source->wire);
                    // -1 for an output that is no visible "v" + number one.
                    const std::int64_t nextPin =
                        source->wire.out.starts_with('v')
                            ? parseDecimal(std::string_view(source->wire.out).substr(1))
                                  .value_or(-1)
                            : -1;
                    // Only an existing output of another "Yes" block prolongs the chain. Anything
                    // else is its real source, and the earlier passes have already given that its
                    // variable if there was room.
                    if (next && next->type() == "Yes" && nextPin >= 0 &&
                        nextPin < static_cast<std::int64_t>(next->pinCount(PinKind::output))) {
                        node = {next, nextPin};
                        continue;
                    }
                    found = m_context.variable(source);
                    break;
                }
                // The outcome holds for the whole path, not just for the output the walk began
                // with, so every step is settled at once. A node that already had its variable was
                // never added to the path.
                for (const Node& step : path) {
                    if (found) {
                        m_context.outputVars(*step.module)
                            .try_emplace(visibleOutputName(step.pin), *found);
                    } else {
                        failed.insert(step);
                    }
                }
            }
        });
    }

    /// One error for the whole program: a full RAM leaves most blocks with such a bit, and a
    /// line for each would bury every other message. It names the first of them and counts all.
    void reportUnreachableBits() {
        const FlatModule* first = nullptr;
        int firstWord = 0;
        std::size_t count = 0;
        for (const FlatModule& module : m_context.flat) {
            // A "Yes" output repeats the variable of another block, so counting it would report
            // the same bit twice.
            if (module.type() == "Yes") {
                continue;
            }
            if (const std::optional<int> word = unreachableBitWord(module)) {
                if (first == nullptr) {
                    first = &module;
                    firstWord = *word;
                }
                ++count;
            }
        }
        // Possible even with a word in use beyond the limit, since an Int2Bits block without
        // outputs takes a whole word but has no bit in it.
        if (first == nullptr) {
            return;
        }
        std::string message = "Blok " + first->label() + ": bitový výstup by ležel ve slově " +
                              std::to_string(firstWord) +
                              ", bity lze adresovat jen ve slovech 0…255 – zmenšete projekt nebo "
                              "IntRamDataReserved";
        if (count > 1) {
            message += " (bloků s takovým výstupem: " + std::to_string(count) + ")";
        }
        m_context.errors.push_back(std::move(message));
    }

    /// The word of the block's first bit variable that no operand can name, if it has one.
    std::optional<int> unreachableBitWord(const FlatModule& module) const {
        if (const CompileContext::OutputVars* table = m_context.findOutputVars(module)) {
            for (const auto& [name, ref] : *table) {
                // The operand of a bit is word + 256 x bit, so bit 0 of word 256 would read as bit
                // 1 of word 0. Whole ints in such words are not affected, which is why the kind is
                // tested as well.
                if (ref.kind == VarRef::Kind::bit && ref.index >= VariableAllocator::bitWords) {
                    return ref.index;
                }
            }
        }
        return std::nullopt;
    }

    CompileContext& m_context;
    BlockOutputs m_outputs;
    Pools m_pools;
};

} // namespace

void VariableAllocator::allocate(CompileContext& context) {
    Allocation(context).run();
}

} // namespace tarvik
