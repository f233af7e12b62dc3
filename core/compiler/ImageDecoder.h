#pragma once

#include "catalog/BlockCatalog.h"
#include "catalog/BlockDef.h"
#include "compiler/VarRef.h"
#include "simulator/PlcMemory.h"
#include "simulator/SimModule.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {

/// Turns a program image back into the modules a simulator runs: loads its ROM constants into
/// a board memory, walks every thread's records and resolves the jumps of its flow control.
/// Reads nothing outside the image and never throws, whatever the bytes.
class ImageDecoder {
public:
    using Image = std::span<const std::uint8_t>;

    /// The catalog blocks that have a record, by the low byte of their function id.
    struct Index {
        std::vector<BlockDef> defs;
        std::map<int, std::vector<std::size_t>> byLowByte;
    };

    /// Reads the words of one thread's records; a word beyond the image reads as 0, and a
    /// count taken from the image never asks for more words than the image has left.
    class Reader {
    public:
        Reader(Image image, std::size_t cursor, const PlcMemory& memory)
            : m_image(image), m_cursor(cursor), m_memory(memory) {}

        std::size_t cursor() const { return m_cursor; }
        std::uint16_t next() { return nextWord(m_image, m_cursor); }
        std::uint16_t peek() const { return word(m_image, m_cursor); }
        /// The words between the cursor and the end of the image.
        std::size_t wordsLeft() const;
        /// A count from the image, cut down to the items that the words left can hold.
        std::size_t capped(std::size_t count, std::size_t wordsPerItem = 1) const {
            return std::min(count, wordsLeft() / wordsPerItem);
        }
        /// An input or parameter from the next operand word.
        SimInput input(std::string label, PinDataType type, bool inverted = false);

    private:
        Image m_image;
        std::size_t m_cursor;
        const PlcMemory& m_memory;
    };

    /// What a record decoder makes of one record, before it becomes a module. Jump targets are
    /// still image offsets.
    struct Record {
        /// Set by the inline records; a block record takes its catalog type.
        std::string type;
        std::vector<SimInput> inputs;
        std::vector<SimInput> params;
        std::vector<std::string> outputLabels;
        std::vector<PinDataType> outputTypes;
        std::vector<VarRef> outputRefs;
        std::vector<std::pair<std::string, std::string>> attributes;
        std::optional<SimJump> jump;

        /// One output from the next word: typed by the caller, or by its reference when not.
        void output(Reader& reader, std::string label, std::optional<PinDataType> type = {});
    };

    /// The decoded modules in image order (thread 1 first) and the problems met.
    struct Result {
        std::vector<std::unique_ptr<SimModule>> modules;
        std::vector<std::string> errors;
    };

    /// Record offset -> index of its module among all decoded modules, for one thread.
    using Offsets = std::map<std::size_t, std::size_t>;

    /// Decodes threads 1-16; the memory's ROM areas receive the image's constants first, since
    /// the operands that name them become constants.
    static Result decode(Image image, PlcMemory& memory, const BlockCatalog& catalog);

    static Index catalogIndex(const BlockCatalog& catalog);
    /// The block of a header: the candidates of its low byte whose function-id flag bits the
    /// header all carries, the one with the most such bits (the first on a tie).
    static const BlockDef* findBlock(std::uint16_t header, const Index& index);

    static SimSource source(std::uint16_t operand, const PlcMemory& memory);
    static VarRef varRef(std::uint16_t operand);
    static PinDataType dataType(std::string_view text);
    /// The data type of a variable: bool for a bit, else its area's.
    static PinDataType dataType(const VarRef& ref);
    static std::uint16_t word(Image image, std::size_t at);
    /// The word at the cursor; the cursor moves on by 2 in any case.
    static std::uint16_t nextWord(Image image, std::size_t& cursor);

    /// The position in the thread's module list of the first record at or after a target
    /// offset; one past the thread's last module when there is none.
    static std::size_t moduleIndex(std::size_t target, const Offsets& offsets,
                                   std::size_t moduleCount, std::size_t base);
    /// The jump with every image-offset target replaced by its module position.
    static SimJump resolveJump(const SimJump& jump, const Offsets& offsets, std::size_t moduleCount,
                               std::size_t base);
};

} // namespace tarvik
