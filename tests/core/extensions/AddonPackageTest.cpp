/*
 * Checks the signed package that carries an add-on's library. Its bytes are the mark TVKADDON, a
 * four-byte header length, a JSON header, a signature length, the signature and the library.
 * read() takes these apart and throws AddonPackageError when they do not fit; checkedLibrary()
 * then holds the package against the given keys, name, platform and version before it returns the
 * library. A package that reads has therefore not yet passed.
 */
#include "extensions/AddonPackage.h"

#include "support/TestAddonPackage.h"

#include <gtest/gtest.h>

namespace tarvik::test {
namespace {

// The literal is split because a hex escape takes in every hex digit after it, and the E of ELF is
// one.
const std::string kLibrary = "\x7f"
                             "ELF knihovna doplňku";

// Returns the text of the refusal, or "passed" when nothing throws, so a package accepted by
// mistake fails the comparison too.
std::string checkFailure(const std::string& bytes, const Ed25519Keys& keys,
                         const std::string& name = "vzor") {
    try {
        (void)AddonPackage::read(bytes).checkedLibrary(name, keys, AddonPackage::platform(), "2.0");
    } catch (const AddonPackageError& error) {
        return error.what();
    }
    return "passed";
}

TEST(AddonPackageTest, AGoodPackageRoundTripsAndGivesItsLibrary) {
    const TestReleaseKey key("sluzba-1");
    const AddonPackage::Header header = addonHeader("vzor", kLibrary, "2.0", key);
    const std::string bytes = signedAddonPackage(header, kLibrary, key);
    const AddonPackage package = AddonPackage::read(bytes);
    EXPECT_EQ(package.header, header);
    // The header goes back as the bytes that were read, not rebuilt from its fields, because the
    // signature holds only for those exact bytes.
    EXPECT_EQ(AddonPackage::write(package.headerBytes, package.signature, package.library), bytes);
    EXPECT_EQ(AddonPackage::read(
                  AddonPackage::write(package.headerBytes, package.signature, package.library)),
              package);
    EXPECT_EQ(package.checkedLibrary("vzor", key.keys(), AddonPackage::platform(), "2.0"),
              kLibrary);
}

// Each thing the header vouches for, and the signature that vouches for the header.
TEST(AddonPackageTest, EachCheckRefusesItsOwnFault) {
    const TestReleaseKey key("sluzba-1");
    const TestReleaseKey stranger("sluzba-1");
    // The change is made before signing, so the signature matches the changed header and the
    // refusal has to come from the field itself. With another keyId no key is found to check it.
    const auto with = [&](auto change) {
        AddonPackage::Header header = addonHeader("vzor", kLibrary, "2.0", key);
        change(header);
        return signedAddonPackage(header, kLibrary, key);
    };
    const std::string good = with([](auto&) {});
    std::string tamperedLibrary = good;
    tamperedLibrary.back() ^= 0x01;
    std::string tamperedHeader = good;
    // The + 1 steps over the quote, so v becomes V while length and JSON stay valid. The name no
    // longer matches the one asked for either, so the expected message also shows that the
    // signature is checked before the name.
    tamperedHeader[good.find("\"vzor\"") + 1] = 'V';
    struct Case {
        const char* what;
        std::string bytes;
        Ed25519Keys keys;
        std::string message;
    } const cases[] = {
        {"signed by another key of the same id", good, stranger.keys(),
         "Podpis balíčku doplňku neplatí."},
        {"an unknown key id", with([](auto& h) { h.keyId = "jiny"; }), key.keys(),
         "Podpis balíčku doplňku neplatí."},
        {"header changed after signing", tamperedHeader, key.keys(),
         "Podpis balíčku doplňku neplatí."},
        {"another add-on", with([](auto& h) { h.name = "vzory"; }), key.keys(),
         "Balíček patří jinému doplňku."},
        {"another platform", with([](auto& h) { h.platform = "linux-sparc"; }), key.keys(),
         "Balíček doplňku je pro jiný druh počítače."},
        {"another program version", with([](auto& h) { h.appVersion = "2.1"; }), key.keys(),
         "Balíček doplňku je pro jinou verzi Tarviku."},
        {"size", with([](auto& h) { ++h.size; }), key.keys(),
         "Knihovna v balíčku doplňku je poškozená."},
        {"library changed after signing", tamperedLibrary, key.keys(),
         "Knihovna v balíčku doplňku je poškozená."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(checkFailure(c.bytes, c.keys), c.message);
    }
}

TEST(AddonPackageTest, BytesOutsideTheLayoutAreRefusedUnread) {
    const TestReleaseKey key;
    const std::string good =
        signedAddonPackage(addonHeader("vzor", kLibrary, "2.0", key), kLibrary, key);
    // Lowest byte first. The braces build a string of four characters, and they need the casts
    // because they refuse narrowing.
    const auto length = [](std::uint32_t n) {
        return std::string{char(n & 0xff), char((n >> 8) & 0xff), char((n >> 16) & 0xff),
                           char(n >> 24)};
    };
    const auto framed = [&](const std::string& header) {
        return "TVKADDON" + length(std::uint32_t(header.size())) + header + length(0);
    };
    std::string longHeader = "TVKADDON" + length(64 * 1024 + 1);
    longHeader.append(64 * 1024 + 1, ' ');
    // Mark and length take 12 bytes, so a cut at 10 leaves half of the length and a cut at 20
    // leaves 8 bytes of header. The last case keeps the key id plus 2 for the closing quote and
    // brace: the header is whole and the bytes end right after it.
    struct Case {
        const char* what;
        std::string bytes;
    } const cases[] = {
        {"empty", ""},
        {"other magic", "TVKADDOM" + good.substr(8)},
        {"cut in the length", good.substr(0, 10)},
        {"cut in the header", good.substr(0, 20)},
        {"header beyond its bound", longHeader},
        {"length beyond the bytes", "TVKADDON" + length(100) + "{}"},
        {"header not JSON", framed("abc")},
        {"header without size", framed("{}")},
        {"negative size",
         framed(R"({"name":"a","platform":"b","appVersion":"c","size":-1,"sha256":"d",)"
                R"("keyId":"e"})")},
        {"size as text",
         framed(R"({"name":"a","platform":"b","appVersion":"c","size":"1","sha256":"d",)"
                R"("keyId":"e"})")},
        {"no signature length", good.substr(0, good.find(key.id()) + key.id().size() + 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(AddonPackage::read(c.bytes), AddonPackageError);
    }
    // One byte over the limit. The text lacks the mark as well, so this message shows that the
    // size is checked first.
    const std::string huge(std::size_t(AddonPackage::maxPackageBytes) + 1, 'x');
    try {
        AddonPackage::read(huge);
        ADD_FAILURE();
    } catch (const AddonPackageError& error) {
        EXPECT_STREQ(error.what(), "Balíček doplňku je příliš velký.");
    }
}

// Lengths 1 to 32 are the range, so 33 and the empty name fail. Digits and a hyphen pass;
// capitals, dots, slashes and letters beyond ASCII do not.
TEST(AddonPackageTest, OnlyNamesOfTheAccountsFormAreValid) {
    struct Case {
        std::string name;
        bool valid;
    } const cases[] = {
        {"vzor", true},
        {"deska-2", true},
        {std::string(32, 'a'), true},
        {std::string(33, 'a'), false},
        {"", false},
        {"Vzor", false},
        {"../vzor", false},
        {"a/b", false},
        {"vzor.pkg", false},
        {"č", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddonPackage::isValidName(c.name), c.valid) << c.name;
    }
}

} // namespace
} // namespace tarvik::test
