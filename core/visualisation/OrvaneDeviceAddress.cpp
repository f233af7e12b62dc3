/*
 * Reads the address texts of Modbus and S7 devices and judges what each address can hold. parse
 * first normalises the text, then the driver picks the grammar, and the result holds either a
 * Modbus offset or an S7 byte with its area. typeProblem and isWritable work on that parsed form,
 * so callers parse first and then ask whether the tag's type fits. A bad address is thrown as an
 * error, while an unsuitable type comes back as a text.
 */
#include "visualisation/OrvaneDeviceAddress.h"

#include "visualisation/OrvaneDeviceError.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <regex>

namespace tarvik {

namespace {

using namespace std::string_literals;

// Opens the quotation mark before the address, so each ending has to begin with the closing one.
// Callers pass the text as it was typed, not the normalised form, so that users recognise their
// own input.
OrvaneDeviceError failure(std::string_view text, std::string_view ending) {
    return OrvaneDeviceError("Adresa „"s + std::string(text) + std::string(ending));
}

int sizeOf(char width) {
    return width == 'B' ? 1 : width == 'W' ? 2 : 4;
}

// Tries the data block form first, then the memory form. The patterns limit every number to five
// digits, so stoi cannot overflow. DB0 fails the first test, does not fit the second pattern
// either and ends in the general error.
OrvaneDeviceAddress parseS7(const std::string& normal, std::string_view text) {
    static const std::regex dataBlock(R"(DB(\d{1,5})\.DB([XBWD])(\d{1,5})(?:\.(\d))?)");
    static const std::regex memory(R"(([MIEQA])([BWD]?)(\d{1,5})(?:\.(\d))?)");
    std::smatch match;
    if (std::regex_match(normal, match, dataBlock) && std::stoi(match[1].str()) >= 1) {
        OrvaneDeviceAddress::S7 s7{S7Area::Db, std::stoi(match[1].str()),
                                   std::stoi(match[3].str()), std::nullopt, 1};
        const char width = match[2].str()[0];
        if (width == 'X') {
            // The pattern admits any single digit after the dot, so 8 and 9 are turned away here,
            // as is a missing bit.
            if (!match[4].matched || std::stoi(match[4].str()) > 7) {
                throw failure(text, "“: bit musí být 0–7 (DB1.DBX0.0).");
            }
            s7.bit = std::stoi(match[4].str());
        } else {
            if (match[4].matched) {
                throw failure(text, "“: bit má jen DBX (DB1.DBX0.0).");
            }
            s7.size = sizeOf(width);
        }
        return {s7};
    }
    if (std::regex_match(normal, match, memory)) {
        const char letter = match[1].str()[0];
        const S7Area area = letter == 'M'                   ? S7Area::Flags
                            : letter == 'I' || letter == 'E' ? S7Area::Inputs
                                                             : S7Area::Outputs;
        OrvaneDeviceAddress::S7 s7{area, 0, std::stoi(match[3].str()), std::nullopt, 1};
        // Without a width letter the address means a bit: M0.3 is bit 3 of byte 0. With one it
        // means whole bytes: MW10 is two bytes from byte 10, and a bit after it is an error.
        if (match[2].length() == 0) {
            if (!match[4].matched || std::stoi(match[4].str()) > 7) {
                throw failure(text, "“: chybí bit 0–7 (např. "s + letter + "0.0).");
            }
            s7.bit = std::stoi(match[4].str());
        } else {
            if (match[4].matched) {
                throw failure(text, "“: bit se píše jen bez B/W/D (M0.0).");
            }
            s7.size = sizeOf(match[2].str()[0]);
        }
        return {s7};
    }
    throw failure(text, "“ není S7 adresa (DB1.DBX0.0, DB1.DBW2, DB1.DBD4, M0.0, MW10, MD20, "
                        "I0.0, Q0.0).");
}

OrvaneDeviceAddress parseModbus(const std::string& normal, std::string_view text) {
    static const std::regex pattern(R"((HR|IR|DI|C)(\d{1,6}))");
    std::smatch match;
    if (!std::regex_match(normal, match, pattern)) {
        throw failure(text, "“ není Modbus adresa (HR40001, IR30001, C1, DI10001).");
    }
    using Area = OrvaneDeviceAddress::ModbusArea;
    const std::string prefix = match[1].str();
    const Area area = prefix == "HR"   ? Area::holdingRegister
                      : prefix == "IR" ? Area::inputRegister
                      : prefix == "DI" ? Area::discreteInput
                                       : Area::coil;
    const std::string digits = match[2].str();
    const long n = std::stol(digits);
    // A plain number counts from 1, so HR5 is offset 4. Longer reference numbers are recognised
    // below and replace this value.
    long offset = n - 1;
    // The area's value is the leading digit of the reference number. HR40001 has five digits and
    // lies in 40001 to 49999, giving offset 0; HR465536 uses the six-digit form and gives 65535. A
    // number led by another area's digit stays plain, so IR40001 is offset 40000. For coils the
    // digit is 0 and removing it would change nothing.
    if (area != Area::coil) {
        const long p = static_cast<long>(area);
        if (digits.size() == 5 && n > p * 10000 && n <= p * 10000 + 9999) {
            offset = n - p * 10000 - 1;
        } else if (digits.size() == 6 && n > p * 100000 && n <= p * 100000 + 65536) {
            offset = n - p * 100000 - 1;
        }
    }
    // Number 0 gives offset -1 and is caught here, together with everything past 65536.
    if (offset < 0 || offset > 65535) {
        throw failure(text, "“ je mimo rozsah 1–65536.");
    }
    return {OrvaneDeviceAddress::Modbus{area, static_cast<int>(offset)}};
}

} // namespace

std::string OrvaneDeviceAddress::normalize(std::string_view text) {
    // The root locale keeps the result independent of the user's language; under Turkish rules the
    // i of "di" would become a dotted capital and no longer match.
    const icu::UnicodeString upper =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
            .toUpper(icu::Locale::getRoot());
    icu::UnicodeString kept;
    for (int32_t i = 0; i < upper.length();) {
        const UChar32 c = upper.char32At(i);
        if (!u_isUWhiteSpace(c)) {
            kept.append(c);
        }
        // A character outside the basic plane takes two UTF-16 units, so the step follows its
        // length and never lands in the middle of a pair.
        i += U16_LENGTH(c);
    }
    std::string result;
    kept.toUTF8String(result);
    return result;
}

OrvaneDeviceAddress OrvaneDeviceAddress::parse(std::string_view text,
                                               OrvaneDevice::Driver driver) {
    const std::string normal = normalize(text);
    return driver == OrvaneDevice::Driver::s7 ? parseS7(normal, text) : parseModbus(normal, text);
}

std::optional<std::string> OrvaneDeviceAddress::typeProblem(OrvaneDeviceType type) const {
    if (const S7* address = s7()) {
        // The bit decides before the size does, since a bit address also has size 1 and would
        // otherwise look like a byte.
        if (address->bit) {
            return type == OrvaneDeviceType::boolean
                       ? std::nullopt
                       : std::optional<std::string>("Bitová adresa je jen BOOL.");
        }
        switch (type) {
        case OrvaneDeviceType::boolean:
            return "BOOL potřebuje bitovou adresu (DBX0.0, M0.0).";
        case OrvaneDeviceType::integer:
            // A single byte is accepted for an integer as well as a word; only the double word is
            // refused.
            if (address->size == 4) {
                return "INT je bajt nebo slovo (DBB, DBW, MW).";
            }
            return std::nullopt;
        case OrvaneDeviceType::longInt:
        case OrvaneDeviceType::floating:
            if (address->size != 4) {
                return std::string(type == OrvaneDeviceType::longInt ? "DINT" : "REAL") +
                       " potřebuje dvojslovo (DBD, MD).";
            }
            return std::nullopt;
        }
        return std::nullopt;
    }
    // place holds one of two alternatives, so with S7 handled above modbus() cannot be null here.
    // Registers accept every type, BOOL included.
    const ModbusArea area = modbus()->area;
    if ((area == ModbusArea::coil || area == ModbusArea::discreteInput) &&
        type != OrvaneDeviceType::boolean) {
        return "Cívka a diskrétní vstup jsou jen BOOL.";
    }
    return std::nullopt;
}

bool OrvaneDeviceAddress::isWritable() const {
    if (const S7* address = s7()) {
        return address->area != S7Area::Inputs;
    }
    const ModbusArea area = modbus()->area;
    return area == ModbusArea::coil || area == ModbusArea::holdingRegister;
}

} // namespace tarvik
