/*
 * Builds the image in one growing byte vector: room for the header, then the sections in order,
 * each padded before the next one starts. The starts collected on the way are written into the
 * header at the end, and the checksum goes in last, over everything else. A value that does not
 * fit its field adds a message but does not stop the layout, so a caller has to look at the errors
 * before using the bytes. Section starts are exact only when the alignment is a multiple of 16,
 * which alignment() ensures for the text of a profile.
 */
#include "compiler/ProgramImage.h"

#include "compiler/BlockAttributes.h"
#include "compiler/ProgramCRC.h"
#include "project/XmlNode.h"

#include <algorithm>

namespace tarvik {

namespace {

// The 24 words that appendRom() writes, two bytes each; the offsets inside the ROM block count
// from its start and so include this size.
constexpr std::uint32_t romHeaderSize = 48;
/// Section starts are stored as 16-bit counts of 16 bytes, the length as 64-byte units.
constexpr std::size_t maxSectionStart = std::size_t{0x10000} * 16;
constexpr std::size_t maxImageLength = std::size_t{0x10000} * 64;

// Overwrites two bytes that must already exist, low byte first. Bits above the sixteenth are
// dropped, so the range checks belong to the callers.
void putWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void appendWord(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Serves one assemble() call: run() moves the image and the errors out, so a second run on the
// same object would not start from a known state.
class Layout {
public:
    explicit Layout(const ProgramImage::Sections& sections) : m_sections(sections) {}

    ProgramImage::Result run() {
        // The header's place comes first, filled in once every section start is known; the
        // sections follow it in this order, each start known once the ones before are padded.
        m_image.reserve(reservedSize());
        // The header has to be in the vector before the first section, because sectionStart() and
        // pad() take their offsets from the vector's size.
        m_image.resize(ProgramImage::headerSize, 0);
        std::vector<std::uint32_t> slots(ProgramImage::headerThreadSlots, 0);
        for (std::size_t t = 0; t < m_sections.threads.size(); ++t) {
            const auto& code = m_sections.threads[t];
            // A thread without code takes no space and leaves its slot at 0. No real section can
            // start at 0, since the header fills the first 64 bytes and the lowest start is 4.
            if (code.empty()) {
                continue;
            }
            const std::uint32_t start = sectionStart("vlákno " + std::to_string(t + 1));
            if (t < slots.size()) {
                slots[t] = start;
            }
            m_image.insert(m_image.end(), code.begin(), code.end());
            // The zeros that end the thread's code; they go in before the padding, so they are
            // present even when the code already ends on an aligned boundary.
            m_image.insert(m_image.end(), 4, 0);
            pad();
        }
        const std::uint32_t eepromStart = sectionStart("tabulka EEPROM");
        for (std::int64_t address : m_sections.eepromAddresses) {
            // A bad address is reported and its low 16 bits are still appended, so the table keeps
            // one word per address and all such addresses are reported in one run.
            if (address < 0 || address > 0xFFFF) {
                m_errors.push_back("Adresa EEPROM " + std::to_string(address) +
                                   " se do obrazu programu nevejde (povoleno 0…65535)");
            }
            appendWord(m_image, static_cast<std::uint32_t>(address));
        }
        if (m_sections.eepromAddresses.size() > 0xFFFF) {
            m_errors.push_back("Program má víc než 65535 bloků s pamětí EEPROM");
        }
        pad();
        const std::uint32_t menuPosition = sectionStart("menu");
        if (m_sections.menu) {
            const auto& menu = ProgramImage::menuTemplate();
            m_image.insert(m_image.end(), menu.begin(), menu.end());
            pad();
        }
        // Stays 0 when there is no ROM block, and the header word at 24 then says so.
        std::uint32_t romStart = 0;
        if (m_sections.rom) {
            romStart = sectionStart("konstanty ROM");
            appendRom(*m_sections.rom);
            pad();
        }

        putWord(m_image, 2, 1);
        m_image[4] = static_cast<std::uint8_t>(m_sections.cycleDelay);
        m_image[6] = static_cast<std::uint8_t>(m_sections.iqrfNetwork);
        m_image[7] = static_cast<std::uint8_t>(m_sections.iqrfAddress);
        putWord(m_image, 16, menuPosition);
        // Without addresses both words keep the zeros from the resize, although a start was
        // computed above.
        if (!m_sections.eepromAddresses.empty()) {
            putWord(m_image, 18, static_cast<std::uint32_t>(m_sections.eepromAddresses.size()));
            putWord(m_image, 20, eepromStart);
        }
        putWord(m_image, 24, romStart);
        const std::size_t length = m_image.size();
        if (length >= maxImageLength) {
            m_errors.push_back("Program má " + std::to_string(length) +
                               " B, obraz programu smí mít nejvýš 4 MiB");
        }
        // Rounded up to whole units: 144 bytes give (144 + 63) / 64 = 3.
        putWord(m_image, 26, static_cast<std::uint32_t>((length + 63) / 64));
        for (std::size_t k = 0; k < slots.size(); ++k) {
            putWord(m_image, 32 + 2 * k, slots[k]);
        }
        // Must remain the last write: a header or section byte changed after this would no longer
        // match the checksum.
        putWord(m_image, ProgramCRC::fieldOffset, ProgramCRC::imageChecksum(m_image));
        return {std::move(m_image), std::move(m_errors)};
    }

private:
    /// Room for the header and every section with its padding.
    std::size_t reservedSize() const {
        // An upper bound: padding adds less than one alignment per section, and empty threads and
        // an absent menu are counted too. It only spares the vector from reallocating; the layout
        // does not depend on it.
        const auto align = static_cast<std::size_t>(m_sections.align);
        std::size_t size = ProgramImage::headerSize;
        for (const auto& code : m_sections.threads) {
            size += code.size() + 4 + align;
        }
        size += 2 * m_sections.eepromAddresses.size() + align;
        size += ProgramImage::menuTemplate().size() + align;
        if (const auto& rom = m_sections.rom) {
            size += romHeaderSize + rom->romInt.size() + rom->romLong.size() +
                    rom->romFloat.size() + align;
        }
        return size;
    }

    /// The paragraph number of the next section; a start beyond the 16-bit field is an error.
    std::uint32_t sectionStart(const std::string& section) {
        // Call it before appending the section, while the size is still the section's first byte.
        // With everything before it padded, the division loses nothing: offset 128 gives 8.
        const std::size_t offset = m_image.size();
        if (offset >= maxSectionStart) {
            m_errors.push_back("Část programu " + section +
                               " začíná za 1 MiB, obraz programu ji neumí adresovat");
        }
        return static_cast<std::uint32_t>(offset / 16);
    }

    /// Pads the sections after the header to a multiple of the alignment.
    void pad() {
        // Counts from the end of the header, not from the image's start. With an alignment of 64,
        // a body of 100 bytes grows to 128 and the image to 192; a body that is empty or already a
        // multiple stays as it is. The alignment must not be zero, as it is the divisor.
        const auto align = static_cast<std::size_t>(m_sections.align);
        const std::size_t body = m_image.size() - ProgramImage::headerSize;
        m_image.resize(ProgramImage::headerSize + (body + align - 1) / align * align, 0);
    }

    void appendRom(const ProgramImage::Rom& rom) {
        const auto intLength = static_cast<std::uint32_t>(rom.romInt.size());
        const auto longLength = static_cast<std::uint32_t>(rom.romLong.size());
        const auto floatLength = static_cast<std::uint32_t>(rom.romFloat.size());
        // The last three filled words are the offsets of the int, long and float areas, while the
        // areas themselves lie in the order long, float, int. With 8 bytes of longs and 4 of
        // floats, the longs start at 48, the floats at 56 and the ints at 60. Lengths are in
        // bytes, not in entries.
        const std::uint32_t words[24] = {0xFFFF,
                                         16,
                                         64,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         1,
                                         static_cast<std::uint32_t>(rom.intRamBytes),
                                         static_cast<std::uint32_t>(rom.longRamBytes),
                                         static_cast<std::uint32_t>(rom.floatRamBytes),
                                         intLength,
                                         longLength,
                                         floatLength,
                                         romHeaderSize + longLength + floatLength,
                                         romHeaderSize,
                                         romHeaderSize + longLength,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0};
        for (std::uint32_t word : words) {
            appendWord(m_image, word);
        }
        // This order has to match the offsets in the words above; swapping two areas here means
        // changing those as well.
        m_image.insert(m_image.end(), rom.romLong.begin(), rom.romLong.end());
        m_image.insert(m_image.end(), rom.romFloat.begin(), rom.romFloat.end());
        m_image.insert(m_image.end(), rom.romInt.begin(), rom.romInt.end());
    }

    // Borrowed, so the sections must outlive the layout; assemble() keeps to this by using a
    // temporary within one call.
    const ProgramImage::Sections& m_sections;
    /// The image, header first.
    std::vector<std::uint8_t> m_image;
    std::vector<std::string> m_errors;
};

} // namespace

int ProgramImage::alignment(const std::optional<std::string>& imageAlign) {
    // Missing text and text that is no number both give the default; a number is then clamped and
    // rounded up. "20" becomes (20 + 15) / 16 * 16 = 32, while "0" and negative numbers become 16.
    // The upper limit, itself a multiple of 16, keeps the result within an int.
    const std::int64_t value =
        imageAlign ? parseDecimal(*imageAlign).value_or(defaultAlign) : defaultAlign;
    // A start is stored in 16-byte units, so any other alignment would misplace sections.
    const std::int64_t atLeast16 = std::clamp<std::int64_t>(value, 16, 1 << 20);
    return static_cast<int>((atLeast16 + 15) / 16 * 16);
}

const std::vector<std::uint8_t>& ProgramImage::menuTemplate() {
    // The adjacent literals join into one hex text before hexBytes() reads it, so each edit has to
    // keep whole pairs of digits. The layout copies the record unchanged.
    static const std::vector<std::uint8_t> record = BlockAttributes::hexBytes(
        "00000000FFFF00000000000000000001"   // 0-15: FF FF at 4, 01 at 15
        "D000D000"                           // 16-19
        "5472656D6C6F20436F6E74726F6C2050"   // "Tremlo Control P"
        "33202020202020202020202020202020"); // "3" and spaces up to 32 bytes
    return record;
}

// Each call gets its own layout, so nothing carries over from one image to the next.
ProgramImage::Result ProgramImage::assemble(const Sections& sections) {
    return Layout(sections).run();
}

} // namespace tarvik
