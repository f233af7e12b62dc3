#include "compiler/ProgramImage.h"

#include "compiler/BlockAttributes.h"
#include "compiler/ProgramCRC.h"
#include "project/XmlNode.h"

#include <algorithm>

namespace tarvik {

namespace {

constexpr std::uint32_t romHeaderSize = 48;
/// Section starts are stored as 16-bit counts of 16 bytes, the length as 64-byte units.
constexpr std::size_t maxSectionStart = std::size_t{0x10000} * 16;
constexpr std::size_t maxImageLength = std::size_t{0x10000} * 64;

void putWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void appendWord(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

class Layout {
public:
    explicit Layout(const ProgramImage::Sections& sections) : m_sections(sections) {}

    ProgramImage::Result run() {
        // Sections follow each other in this order; each start is only known once the ones
        // before it are padded.
        std::vector<std::uint32_t> slots(ProgramImage::headerThreadSlots, 0);
        for (std::size_t t = 0; t < m_sections.threads.size(); ++t) {
            const auto& code = m_sections.threads[t];
            if (code.empty()) {
                continue;
            }
            const std::uint32_t start = sectionStart("vlákno " + std::to_string(t + 1));
            if (t < slots.size()) {
                slots[t] = start;
            }
            m_body.insert(m_body.end(), code.begin(), code.end());
            m_body.insert(m_body.end(), 4, 0);
            pad();
        }
        const std::uint32_t eepromStart = sectionStart("tabulka EEPROM");
        for (std::int64_t address : m_sections.eepromAddresses) {
            if (address < 0 || address > 0xFFFF) {
                m_errors.push_back("Adresa EEPROM " + std::to_string(address) +
                                   " se do obrazu programu nevejde (povoleno 0…65535)");
            }
            appendWord(m_body, static_cast<std::uint32_t>(address));
        }
        if (m_sections.eepromAddresses.size() > 0xFFFF) {
            m_errors.push_back("Program má víc než 65535 bloků s pamětí EEPROM");
        }
        pad();
        const std::uint32_t menuPosition = sectionStart("menu");
        if (m_sections.menu) {
            const auto& menu = ProgramImage::menuTemplate();
            m_body.insert(m_body.end(), menu.begin(), menu.end());
            pad();
        }
        std::uint32_t romStart = 0;
        if (m_sections.rom) {
            romStart = sectionStart("konstanty ROM");
            appendRom(*m_sections.rom);
            pad();
        }

        std::vector<std::uint8_t> image(ProgramImage::headerSize, 0);
        putWord(image, 2, 1);
        image[4] = static_cast<std::uint8_t>(m_sections.cycleDelay);
        image[6] = static_cast<std::uint8_t>(m_sections.iqrfNetwork);
        image[7] = static_cast<std::uint8_t>(m_sections.iqrfAddress);
        putWord(image, 16, menuPosition);
        if (!m_sections.eepromAddresses.empty()) {
            putWord(image, 18, static_cast<std::uint32_t>(m_sections.eepromAddresses.size()));
            putWord(image, 20, eepromStart);
        }
        putWord(image, 24, romStart);
        const std::size_t length = ProgramImage::headerSize + m_body.size();
        if (length >= maxImageLength) {
            m_errors.push_back("Program má " + std::to_string(length) +
                               " B, obraz programu smí mít nejvýš 4 MiB");
        }
        putWord(image, 26, static_cast<std::uint32_t>((length + 63) / 64));
        for (std::size_t k = 0; k < slots.size(); ++k) {
            putWord(image, 32 + 2 * k, slots[k]);
        }
        image.insert(image.end(), m_body.begin(), m_body.end());
        putWord(image, ProgramCRC::fieldOffset, ProgramCRC::imageChecksum(image));
        return {std::move(image), std::move(m_errors)};
    }

private:
    /// The paragraph number of the next section; a start beyond the 16-bit field is an error.
    std::uint32_t sectionStart(const std::string& section) {
        const std::size_t offset = ProgramImage::headerSize + m_body.size();
        if (offset >= maxSectionStart) {
            m_errors.push_back("Část programu " + section +
                               " začíná za 1 MiB, obraz programu ji neumí adresovat");
        }
        return static_cast<std::uint32_t>(offset / 16);
    }

    void pad() {
        const auto align = static_cast<std::size_t>(m_sections.align);
        m_body.resize((m_body.size() + align - 1) / align * align, 0);
    }

    void appendRom(const ProgramImage::Rom& rom) {
        const auto intLength = static_cast<std::uint32_t>(rom.romInt.size());
        const auto longLength = static_cast<std::uint32_t>(rom.romLong.size());
        const auto floatLength = static_cast<std::uint32_t>(rom.romFloat.size());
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
            appendWord(m_body, word);
        }
        m_body.insert(m_body.end(), rom.romLong.begin(), rom.romLong.end());
        m_body.insert(m_body.end(), rom.romFloat.begin(), rom.romFloat.end());
        m_body.insert(m_body.end(), rom.romInt.begin(), rom.romInt.end());
    }

    const ProgramImage::Sections& m_sections;
    std::vector<std::uint8_t> m_body;
    std::vector<std::string> m_errors;
};

} // namespace

int ProgramImage::alignment(const std::optional<std::string>& imageAlign) {
    const std::int64_t value =
        imageAlign ? parseDecimal(*imageAlign).value_or(defaultAlign) : defaultAlign;
    // A start is stored in 16-byte units, so any other alignment would misplace sections.
    const std::int64_t atLeast16 = std::clamp<std::int64_t>(value, 16, 1 << 20);
    return static_cast<int>((atLeast16 + 15) / 16 * 16);
}

const std::vector<std::uint8_t>& ProgramImage::menuTemplate() {
    static const std::vector<std::uint8_t> record = BlockAttributes::hexBytes(
        "00000000FFFF00000000000000000001"   // 0-15: FF FF at 4, 01 at 15
        "D000D000"                           // 16-19
        "5472656D6C6F20436F6E74726F6C2050"   // "Tremlo Control P"
        "33202020202020202020202020202020"); // "3" and spaces up to 32 bytes
    return record;
}

ProgramImage::Result ProgramImage::assemble(const Sections& sections) {
    return Layout(sections).run();
}

} // namespace tarvik
