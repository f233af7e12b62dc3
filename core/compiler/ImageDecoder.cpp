/*
 * Rebuilds the modules a simulator runs from the bytes of a program image. ImageDecoder::decode
 * indexes the catalog, copies the ROM constants into the board memory and then runs one ThreadWalk
 * for each thread slot with a usable start. A walk picks a decoder by the header word, wraps the
 * resulting Record in a SimModule and appends it to the Result shared by the threads. The ROM copy
 * must come first, because source() replaces constant operands with values read from that memory.
 * Jumps keep image offsets until the walk ends, since a forward target has no module before then.
 */
#include "compiler/ImageDecoder.h"

#include "compiler/ImageRecordDecoders.h"
#include "compiler/ProgramImage.h"
#include "project/XmlNode.h"

#include <bit>
#include <cstdio>

namespace tarvik {

namespace {

// Where the header keeps the ROM block start and the thread table, in 16-byte paragraphs.
constexpr std::size_t romStartAt = 24;
// One 16-bit word per thread: thread n is at 32 + 2 * (n - 1), so thread 3 is at byte 36.
constexpr std::size_t threadTableAt = 32;
// A stored word of 0x0012 therefore means byte 18 * 16 = 288 of the image.
constexpr std::size_t paragraph = 16;
// The ROM header: its marker, then the area lengths and offsets in bytes.
constexpr std::size_t romIntBytesAt = 24;
constexpr std::size_t romLongBytesAt = 26;
constexpr std::size_t romFloatBytesAt = 28;
// These offsets count from the start of the ROM block, while the thread table counts from the
// start of the image.
constexpr std::size_t romIntOffsetAt = 30;
constexpr std::size_t romLongOffsetAt = 32;
constexpr std::size_t romFloatOffsetAt = 34;

using Image = ImageDecoder::Image;

std::string unknownBlock(unsigned code, int thread, std::size_t offset) {
    char text[96];
    std::snprintf(text, sizeof text, "Neznámý blok 0x%02X ve vlákně %d (offset 0x%lX)", code,
                  thread, static_cast<unsigned long>(offset));
    return text;
}

std::string hexOffset(std::size_t offset) {
    char text[24];
    std::snprintf(text, sizeof text, "%lX", static_cast<unsigned long>(offset));
    return text;
}

/// Copies one ROM area: `count` elements of `width` bytes from `from`, 16 bits at a time, so a
/// half beyond the image reads as 0. The memory drops elements beyond its own area.
void loadArea(Image image, PlcMemory& memory, PlcMemory::Area area, std::size_t from,
              std::size_t count, std::size_t width) {
    std::vector<std::uint8_t> bytes;
    // Both lengths come from 16-bit header words, so even a corrupt image asks for less than 64 KB
    // here.
    bytes.reserve(count * width);
    for (std::size_t i = 0; i < count * width; i += 2) {
        const std::uint16_t half = ImageDecoder::word(image, from + i);
        bytes.push_back(static_cast<std::uint8_t>(half & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(half >> 8));
    }
    memory.writeArea(static_cast<int>(area), 0, bytes);
}

void loadRom(Image image, PlcMemory& memory) {
    const std::size_t start = ImageDecoder::word(image, romStartAt) * paragraph;
    // A start inside the header means that there is no ROM block, and the memory is then left as
    // it was. The size test has to precede the two direct reads of the 0xFF 0xFF marker.
    if (start < ProgramImage::headerSize || start + 1 >= image.size() || image[start] != 0xFF ||
        image[start + 1] != 0xFF) {
        return;
    }
    const auto at = [&](std::size_t offset) { return ImageDecoder::word(image, start + offset); };
    // The header gives bytes, so the division yields elements and drops a partial last one: 7
    // bytes of integers load 3.
    loadArea(image, memory, PlcMemory::Area::romInts, start + at(romIntOffsetAt),
             at(romIntBytesAt) / 2, 2);
    loadArea(image, memory, PlcMemory::Area::romLongs, start + at(romLongOffsetAt),
             at(romLongBytesAt) / 4, 4);
    loadArea(image, memory, PlcMemory::Area::romFloats, start + at(romFloatOffsetAt),
             at(romFloatBytesAt) / 4, 4);
}

/// A ROM constant as the value of its area's type; the zero outside the area.
SimValue romValue(const PlcMemory& memory, PlcMemory::Area area, int index) {
    const std::vector<std::uint8_t> bytes = memory.readArea(static_cast<int>(area), index, 1);
    std::uint32_t bits = 0;
    // Bytes are joined low first and an empty answer leaves 0. For an integer, FE FF becomes
    // 0xFFFE and the cast below makes it -2.
    for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) {
        bits |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    }
    switch (area) {
    case PlcMemory::Area::romInts:
        return SimValue(static_cast<std::int16_t>(bits));
    case PlcMemory::Area::romLongs:
        return SimValue(static_cast<std::int32_t>(bits));
    default:
        // The bit pattern is reinterpreted, not converted: 0x3F800000 gives 1.0.
        return SimValue(std::bit_cast<float>(bits));
    }
}

/// The decoding of one thread: its records in order until a zero word, an unknown block or
/// the image end, then its jumps resolved.
class ThreadWalk {
public:
    // m_base is the number of modules the earlier threads left in the result. Subtracting it turns
    // an index among all modules into a position within this thread.
    ThreadWalk(Image image, const PlcMemory& memory, const BlockCatalog& catalog,
               const ImageDecoder::Index& index, ImageDecoder::Result& result, int thread)
        : m_image(image), m_memory(memory), m_catalog(catalog), m_index(index), m_result(result),
          m_thread(thread), m_base(result.modules.size()) {}

    // Each pass consumes at least the header word, so the walk ends for any input. An unknown
    // block stops this thread only: the modules before it stay, and their jumps are still
    // resolved.
    void run(std::size_t start) {
        std::size_t cursor = start;
        std::int64_t order = 0;
        while (cursor + 1 < m_image.size()) {
            const std::uint16_t header = ImageDecoder::word(m_image, cursor);
            if (header == 0) {
                break;
            }
            // Stored before the append, so this is the index the new module will get. If the block
            // is unknown, no module follows and a jump to this offset resolves to one past the
            // thread's last module.
            m_offsets[cursor] = m_result.modules.size();
            ImageDecoder::Reader reader(m_image, cursor + 2, m_memory);
            ImageDecoder::Record record;
            // Inline codes are tested before the catalog, so a catalog block with the same low
            // byte is never looked up for such a header.
            const bool inlined = ImageRecordDecoders::isInline(header);
            if (inlined) {
                record = ImageRecordDecoders::inlineRecord(header, reader);
            } else if (const BlockDef* def = ImageDecoder::findBlock(header, m_index)) {
                record = ImageRecordDecoders::blockRecord(*def, header, reader);
                record.type = def->type;
            } else {
                // Without a definition the length of the record is unknown, so the start of the
                // next one cannot be found.
                m_result.errors.push_back(unknownBlock(header & 0xFFu, m_thread, cursor));
                break;
            }
            append(std::move(record), cursor, order, inlined);
            order += 10;
            cursor = reader.cursor();
        }
        resolveJumps();
    }

private:
    void append(ImageDecoder::Record record, std::size_t offset, std::int64_t order, bool inlined) {
        // The name must be built before record.type is moved into the setup below. A Set record at
        // byte 416 is named Set@1A0.
        XmlNodePtr node =
            XmlNode::make("MODULE", {{"NAME", record.type + "@" + hexOffset(offset)}});
        for (const auto& [name, value] : record.attributes) {
            node->setAttribute(value, name);
        }
        SimModule::Setup setup;
        // Ids start at 1 and run on across threads, unlike jump targets, which count from the
        // thread's first module.
        setup.id = static_cast<std::int64_t>(m_result.modules.size()) + 1;
        setup.type = std::move(record.type);
        setup.node = std::move(node);
        setup.thread = m_thread;
        setup.order = order;
        setup.orderKey = {m_thread, order};
        setup.inputs = std::move(record.inputs);
        setup.params = std::move(record.params);
        setup.outputLabels = std::move(record.outputLabels);
        setup.outputTypes = std::move(record.outputTypes);
        auto module = std::make_unique<SimModule>(std::move(setup), m_catalog);
        module->outputRefs.assign(record.outputRefs.begin(), record.outputRefs.end());
        if (inlined) {
            module->isP1 = module->hasEnable;
        }
        if (record.jump) {
            // The size is read before the push_back below, so it is the index of this very module.
            m_pending.emplace_back(m_result.modules.size(), std::move(*record.jump));
        }
        m_result.modules.push_back(std::move(module));
    }

    void resolveJumps() {
        for (const auto& [module, jump] : m_pending) {
            m_result.modules[module]->jump =
                ImageDecoder::resolveJump(jump, m_offsets, m_result.modules.size(), m_base);
        }
    }

    Image m_image;
    const PlcMemory& m_memory;
    const BlockCatalog& m_catalog;
    const ImageDecoder::Index& m_index;
    ImageDecoder::Result& m_result;
    int m_thread;
    std::size_t m_base;
    ImageDecoder::Offsets m_offsets;
    std::vector<std::pair<std::size_t, SimJump>> m_pending;
};

} // namespace

std::size_t ImageDecoder::Reader::wordsLeft() const {
    // The cursor may already be past the end, where the unsigned subtraction would wrap. A lone
    // last byte does not count: 5 bytes left are 2 words.
    return m_cursor < m_image.size() ? (m_image.size() - m_cursor) / 2 : 0;
}

SimInput ImageDecoder::Reader::input(std::string label, PinDataType type, bool inverted) {
    SimInput input;
    input.label = std::move(label);
    input.type = type;
    input.source = source(next(), m_memory);
    input.inverted = inverted;
    return input;
}

void ImageDecoder::Record::output(Reader& reader, std::string label,
                                  std::optional<PinDataType> type) {
    // The word is decoded as a variable reference even if it has the form of a constant. The three
    // vectors grow together, so one index describes one output.
    const VarRef ref = varRef(reader.next());
    outputLabels.push_back(std::move(label));
    outputTypes.push_back(type.value_or(dataType(ref)));
    outputRefs.push_back(ref);
}

ImageDecoder::Result ImageDecoder::decode(Image image, PlcMemory& memory,
                                          const BlockCatalog& catalog) {
    Result result;
    const Index index = catalogIndex(catalog);
    loadRom(image, memory);
    for (int thread = 1; thread <= ProgramImage::headerThreadSlots; ++thread) {
        const std::size_t slot = threadTableAt + 2 * static_cast<std::size_t>(thread - 1);
        const std::size_t start = word(image, slot) * paragraph;
        // An empty slot holds 0, which falls inside the header. A start beyond the image is
        // skipped in the same way, with no error entry.
        if (start < ProgramImage::headerSize || start >= image.size()) {
            continue;
        }
        ThreadWalk(image, memory, catalog, index, result, thread).run(start);
    }
    return result;
}

ImageDecoder::Index ImageDecoder::catalogIndex(const BlockCatalog& catalog) {
    Index index;
    for (BlockDef& def : catalog.allBlocks()) {
        if (def.code && def.code->functionId) {
            // The position is taken before the push_back, so it points at the definition added
            // next. findBlock returns pointers into defs, so the index must outlive their use.
            index.byLowByte[*def.code->functionId & 0xFF].push_back(index.defs.size());
            index.defs.push_back(std::move(def));
        }
    }
    return index;
}

const BlockDef* ImageDecoder::findBlock(std::uint16_t header, const Index& index) {
    const auto candidates = index.byLowByte.find(header & 0xFF);
    if (candidates == index.byLowByte.end()) {
        return nullptr;
    }
    const unsigned flags = header >> 8;
    const BlockDef* best = nullptr;
    // Starting at -1 lets an id without flag bits win when nothing better fits. With header flags
    // 0x41, an own value of 0x80 is dropped, and 0x40 with one bit beats 0x00.
    int bestBits = -1;
    for (const std::size_t i : candidates->second) {
        const BlockDef& def = index.defs[i];
        const unsigned own = (static_cast<unsigned>(*def.code->functionId) >> 8) & 0xFF;
        if ((own & ~flags) != 0) {
            continue;
        }
        const int bits = std::popcount(own);
        if (bits > bestBits) {
            best = &def;
            bestBits = bits;
        }
    }
    return best;
}

// Constants are resolved here, so later changes of the memory do not reach the decoded input.
// Immediates span -8192 to 8191: 0xFFFF gives 0x3FFF - 0x4000 = -1. Operands 0x8005 and 0x9005
// both read ROM integer 5.
SimSource ImageDecoder::source(std::uint16_t operand, const PlcMemory& memory) {
    const int index = operand & 0xFFF;
    if (operand >= 0xC000) {
        // 14-bit two's complement.
        return SimValue(static_cast<std::int16_t>((operand & 0x3FFF) - ((operand & 0x2000) << 1)));
    }
    switch (operand >> 12) {
    case 0xB:
        return romValue(memory, PlcMemory::Area::romFloats, index);
    case 0xA:
        return romValue(memory, PlcMemory::Area::romLongs, index);
    case 0x8:
    case 0x9:
        return romValue(memory, PlcMemory::Area::romInts, index);
    default:
        return varRef(operand);
    }
}

VarRef ImageDecoder::varRef(std::uint16_t operand) {
    const int index = operand & 0xFFF;
    switch (operand >> 12) {
    case 1:
        return VarRef::intWord(index);
    case 2:
        return VarRef::longSlot(index);
    case 3:
        return VarRef::floatSlot(index);
    default:
        // The low byte is the first argument and bits 8-11 are the second: 0x0312 gives
        // bitOf(0x12, 3). Operand codes other than 1 to 3 also end up here.
        return VarRef::bitOf(operand & 0xFF, (operand >> 8) & 0xF);
    }
}

PinDataType ImageDecoder::dataType(std::string_view text) {
    if (text == "Bool") {
        return PinDataType::boolean;
    }
    if (text == "Long") {
        return PinDataType::longInt;
    }
    // An unknown or empty type name counts as integer.
    return text == "Float" ? PinDataType::floating : PinDataType::integer;
}

PinDataType ImageDecoder::dataType(const VarRef& ref) {
    switch (ref.kind) {
    case VarRef::Kind::bit:
        return PinDataType::boolean;
    case VarRef::Kind::longInt:
        return PinDataType::longInt;
    case VarRef::Kind::floating:
        return PinDataType::floating;
    default:
        return PinDataType::integer;
    }
}

std::uint16_t ImageDecoder::word(Image image, std::size_t at) {
    // Testing the position first keeps the subtraction from wrapping, and subtracting avoids the
    // overflow that at + 2 could have.
    if (at >= image.size() || image.size() - at < 2) {
        return 0;
    }
    return static_cast<std::uint16_t>(image[at] | (image[at + 1] << 8));
}

std::uint16_t ImageDecoder::nextWord(Image image, std::size_t& cursor) {
    const std::uint16_t value = word(image, cursor);
    cursor += 2;
    return value;
}

std::size_t ImageDecoder::moduleIndex(std::size_t target, const Offsets& offsets,
                                      std::size_t moduleCount, std::size_t base) {
    // With records at 64, 72 and 80 as modules 5, 6 and 7 and base 5, target 70 finds 72 and gives
    // 1. Target 90 finds nothing and gives 8 - 5 = 3.
    const auto found = offsets.lower_bound(target);
    return (found == offsets.end() ? moduleCount : found->second) - base;
}

SimJump ImageDecoder::resolveJump(const SimJump& jump, const Offsets& offsets,
                                  std::size_t moduleCount, std::size_t base) {
    const auto resolve = [&](std::size_t target) {
        return moduleIndex(target, offsets, moduleCount, base);
    };
    SimJump resolved = jump;
    resolved.target = resolve(jump.target);
    for (SimJump::Range& range : resolved.ranges) {
        range.target = resolve(range.target);
    }
    // A missing default stays missing, so the simulator can tell it from a default that leads to
    // position 0.
    if (resolved.defaultTarget) {
        resolved.defaultTarget = resolve(*resolved.defaultTarget);
    }
    resolved.end = resolve(jump.end);
    return resolved;
}

} // namespace tarvik
