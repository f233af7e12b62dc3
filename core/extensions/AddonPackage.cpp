/*
 * Splits an add-on package into header, signature and library, puts one together, and decides
 * whether its library may be used. read() only takes the layout apart and parses the header, so
 * its result proves nothing about the origin; callers get the library through checkedLibrary(),
 * which compares the header with the signature, the expected values and the library itself.
 * Refusals go through fail() and carry a Czech message for the user.
 */
#include "extensions/AddonPackage.h"

#include "service/SHA256Digest.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tarvik {

namespace {

constexpr const char* kUnreadable = "Balíček doplňku nejde přečíst.";

[[noreturn]] void fail(const char* reason) {
    throw AddonPackageError(reason);
}

// The next u32 length and the bytes it counts, taken off the front of rest.
std::string_view takeCounted(std::string_view& rest, std::size_t limit) {
    // The loop below reads four bytes by index, so they must be there first.
    if (rest.size() < 4) {
        fail(kUnreadable);
    }
    std::uint32_t length = 0;
    // Goes from the highest byte down because the lowest is stored first: the bytes 05 01 00 00
    // give 261.
    for (int i = 3; i >= 0; --i) {
        length = (length << 8) | static_cast<std::uint8_t>(rest[static_cast<std::size_t>(i)]);
    }
    rest.remove_prefix(4);
    // Both bounds are needed: the limit caps what a header or signature may take, and the
    // remaining size catches a package cut short.
    if (length > limit || length > rest.size()) {
        fail(kUnreadable);
    }
    const std::string_view counted = rest.substr(0, length);
    rest.remove_prefix(length);
    return counted;
}

// The reverse of takeCounted(): a length of 261 goes out as 05 01 00 00, followed by the bytes.
void putCounted(std::string& out, std::string_view bytes) {
    const auto length = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((length >> (8 * i)) & 0xff));
    }
    out.append(bytes);
}

std::string textMember(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) {
        fail(kUnreadable);
    }
    return found->get<std::string>();
}

AddonPackage::Header readHeader(std::string_view text) {
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and is refused by the same test.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) {
        fail(kUnreadable);
    }
    AddonPackage::Header header;
    header.name = textMember(json, "name");
    header.platform = textMember(json, "platform");
    header.appVersion = textMember(json, "appVersion");
    header.sha256 = textMember(json, "sha256");
    header.keyId = textMember(json, "keyId");
    const auto size = json.find("size");
    // A fraction such as 1.0 is refused, and so is an unsigned number too large for 64 signed
    // bits, since it turns negative here.
    if (size == json.end() || !size->is_number_integer() || size->get<std::int64_t>() < 0) {
        fail(kUnreadable);
    }
    header.size = size->get<std::int64_t>();
    return header;
}

} // namespace

std::string AddonPackage::Header::toJson() const {
    // The ordered kind keeps the members as listed; plain json would sort them by key.
    const nlohmann::ordered_json json{
        {"name", name}, {"platform", platform}, {"appVersion", appVersion},
        {"size", size}, {"sha256", sha256},     {"keyId", keyId}};
    return json.dump();
}

bool AddonPackage::isValidName(std::string_view name) {
    return !name.empty() && name.size() <= 32 && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

AddonPackage AddonPackage::read(std::string_view bytes) {
    // Comes before anything is copied out of the bytes.
    if (bytes.size() > static_cast<std::uint64_t>(maxPackageBytes)) {
        fail("Balíček doplňku je příliš velký.");
    }
    if (!bytes.starts_with(magic)) {
        fail(kUnreadable);
    }
    // Each takeCounted() call moves rest forward, so the calls must follow the layout. The library
    // has no length of its own: it is whatever remains, even nothing, and its size is compared
    // only in checkedLibrary().
    std::string_view rest = bytes.substr(magic.size());
    AddonPackage package;
    package.headerBytes = std::string(takeCounted(rest, maxHeaderBytes));
    package.header = readHeader(package.headerBytes);
    package.signature = std::string(takeCounted(rest, maxHeaderBytes));
    package.library = std::string(rest);
    return package;
}

std::string AddonPackage::write(std::string_view headerBytes, std::string_view signature,
                                std::string_view library) {
    std::string out(magic);
    putCounted(out, headerBytes);
    putCounted(out, signature);
    out.append(library);
    return out;
}

const std::string& AddonPackage::checkedLibrary(const std::string& name, const Ed25519Keys& keys,
                                                std::string_view platform,
                                                std::string_view appVersion) const {
    // The signature first: nothing else the header says counts before it is the service's.
    const auto key = keys.find(header.keyId);
    // The signature is checked over the header bytes as received, not over toJson(), which could
    // differ in spacing or member order. An unknown key id gets the same message as a bad
    // signature.
    if (key == keys.end() || !verifyEd25519(key->second, signature, headerBytes)) {
        fail("Podpis balíčku doplňku neplatí.");
    }
    if (header.name != name) {
        fail("Balíček patří jinému doplňku.");
    }
    if (header.platform != platform) {
        fail("Balíček doplňku je pro jiný druh počítače.");
    }
    // Only the very same version passes, neither an older nor a newer one.
    if (header.appVersion != appVersion) {
        fail("Balíček doplňku je pro jinou verzi Tarviku.");
    }
    // The signature covers the header alone; the digest in it is what ties the library to the
    // signature. Comparing the size first spares hashing a library of the wrong length.
    if (header.size != static_cast<std::int64_t>(library.size()) ||
        header.sha256 != SHA256Digest::hex(library)) {
        fail("Knihovna v balíčku doplňku je poškozená.");
    }
    // The reference points into this package and is valid only as long as the package is.
    return library;
}

std::string AddonPackage::platform() {
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#else
    // No package is made for this machine: every one is refused as made for another.
    return "linux-other";
#endif
}

const Ed25519Keys& AddonPackage::builtInKeys() {
    // A new key is added here one release before the service signs with it.
    static const Ed25519Keys keys{
        {"tarvik-addons-2026", {0x63, 0x26, 0x2b, 0x99, 0x6c, 0x60, 0x33, 0xc8, 0x42, 0x5e, 0x50,
                                0xcb, 0x49, 0x89, 0xc4, 0xaa, 0xc3, 0xc2, 0x61, 0x8d, 0x25, 0xc0,
                                0x73, 0xcc, 0x26, 0xab, 0x0f, 0xce, 0xdf, 0x26, 0x37, 0xe5}},
    };
    return keys;
}

} // namespace tarvik
