#include "catalog/Cp1250.h"

#include "Error.h"

#include <unicode/ucnv.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace tarvik {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A fresh converter per call: ICU converters carry state and are not thread-safe, while the
// code page tables behind them are shared, so opening one is cheap.
Converter openConverter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    if (U_FAILURE(status) || !converter) {
        throw Error(std::string("Převod znakové sady ") + name + " není k dispozici.");
    }
    return converter;
}

// Source bytes in one code page -> UTF-16 -> bytes in another; each side substitutes what it
// cannot map instead of failing.
std::string convert(std::string_view bytes, const char* fromName, const char* toName,
                    const char* substitute) {
    if (bytes.empty()) {
        return {};
    }
    Converter from = openConverter(fromName);
    Converter to = openConverter(toName);
    UErrorCode status = U_ZERO_ERROR;
    if (substitute) {
        ucnv_setSubstChars(to.get(), substitute, 1, &status);
    }
    // Every source byte gives at most two UTF-16 units.
    std::vector<UChar> wide(bytes.size() * 2 + 1);
    const std::int32_t wideLength =
        ucnv_toUChars(from.get(), wide.data(), static_cast<std::int32_t>(wide.size()), bytes.data(),
                      static_cast<std::int32_t>(bytes.size()), &status);
    // Every UTF-16 unit gives at most three bytes in the target.
    std::string out(static_cast<std::size_t>(wideLength) * 3 + 1, '\0');
    const std::int32_t outLength =
        ucnv_fromUChars(to.get(), out.data(), static_cast<std::int32_t>(out.size()), wide.data(),
                        wideLength, &status);
    if (U_FAILURE(status)) {
        throw Error(std::string("Text se nepodařilo převést ze znakové sady ") + fromName + ".");
    }
    out.resize(static_cast<std::size_t>(outLength));
    return out;
}

} // namespace

std::string cp1250ToUtf8(std::string_view bytes) {
    return convert(bytes, "windows-1250", "UTF-8", nullptr);
}

std::optional<std::string> cp1250ToUtf8Strict(std::string_view bytes) {
    for (const char c : bytes) {
        switch (static_cast<unsigned char>(c)) {
        case 0x81:
        case 0x83:
        case 0x88:
        case 0x90:
        case 0x98:
            return std::nullopt;
        default:
            break;
        }
    }
    return cp1250ToUtf8(bytes);
}

std::string utf8ToCp1250(std::string_view text) {
    return convert(text, "UTF-8", "windows-1250", "?");
}

} // namespace tarvik
