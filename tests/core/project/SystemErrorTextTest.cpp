/*
 * Checks the Czech wording of system errors and the file reading that reports such errors. Known
 * numbers must give fixed texts whether they come as a plain number or in the generic or system
 * category, and codes of other categories keep their own message. FileBytes::read is run on a real
 * temporary folder, where an empty error code means success and the bytes come back through the
 * second argument.
 */
#include "SystemErrorText.h"

#include "FileBytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>
#include <random>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

TEST(SystemErrorTextTest, EverySystemErrorIsCzechAndOtherCategoriesKeepTheirText) {
    // 9999 stands for a number without a text of its own: the fallback quotes the number itself.
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {ENOENT, "soubor nebo složka neexistuje"}, {EACCES, "přístup odepřen"},
        {EPERM, "operace není povolena"},          {EISDIR, "je to složka, ne soubor"},
        {ENOTDIR, "část cesty není složka"},       {ENOSPC, "na disku není místo"},
        {EROFS, "disk je jen pro čtení"},          {EEXIST, "soubor už existuje"},
        {ECONNREFUSED, "spojení odmítnuto"},       {ETIMEDOUT, "vypršel čas na odpověď"},
        {EHOSTUNREACH, "počítač není dostupný"},   {ENETUNREACH, "síť není dostupná"},
        {EADDRINUSE, "adresa se už používá"},      {EADDRNOTAVAIL, "adresa není k dispozici"},
        {EINVAL, "neplatná hodnota nebo název"},   {ENAMETOOLONG, "název souboru je příliš dlouhý"},
        {EBADF, "soubor není otevřený"},           {9999, "systémová chyba č. 9999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(systemErrorText(c.error), c.text) << c.error;
        EXPECT_EQ(systemErrorText(std::error_code(c.error, std::generic_category())), c.text);
        EXPECT_EQ(systemErrorText(std::error_code(c.error, std::system_category())), c.text);
    }
    // No number the system knows reaches the user in the system's English.
    for (int error = 1; error < 134; ++error) {
        EXPECT_NE(systemErrorText(error), std::strerror(error)) << error;
    }
    const std::error_code other = std::make_error_code(std::future_errc::no_state);
    EXPECT_EQ(systemErrorText(other), other.message()) << "another category keeps its own text";
}

TEST(SystemErrorTextTest, FileBytesReadsWholeFilesAndTellsWhyItCannot) {
    std::random_device random;
    // The random suffix keeps runs that share the temporary directory from using the same folder.
    const fs::path folder = fs::temp_directory_path() / ("tarvik-read-" + std::to_string(random()));
    fs::create_directories(folder);
    const std::string content = std::string(100000, 'x') + "end";
    // The unnamed stream is closed at the end of this statement, so all 100,003 bytes are written
    // before the read below.
    std::ofstream(folder / "big.jzt", std::ios::binary) << content;

    // Old content shows that a successful read replaces the string rather than appending to it.
    std::string bytes = "left over";
    EXPECT_FALSE(FileBytes::read(folder / "big.jzt", bytes));
    EXPECT_EQ(bytes, content) << "more than one buffer";

    // The string still holds the big file when the first case runs, so a failed read has to empty
    // it. The last path uses a regular file as a folder, hence ENOTDIR.
    const struct {
        fs::path path;
        int error;
    } failures[] = {
        {folder / "missing.jzt", ENOENT},
        {folder, EISDIR},
        {folder / "big.jzt" / "inner", ENOTDIR},
    };
    for (const auto& c : failures) {
        const std::error_code error = FileBytes::read(c.path, bytes);
        EXPECT_EQ(error.value(), c.error) << c.path;
        EXPECT_TRUE(bytes.empty());
    }
    // EXPECT failures do not leave the test, so the folder is removed after them too.
    fs::remove_all(folder);
}

} // namespace
} // namespace tarvik
