/*
 * Replaces a group of files together: the contents first go to uniquely named temporary files
 * beside their targets, and renaming starts only once every write has succeeded. Both passes walk
 * the list in the same order, so an index pairs each temporary file with its target.
 */
#include "interchange/KalmetFileSet.h"

#include "AtomicFile.h"
#include "Uuid.h"

namespace tarvik::KalmetFileSet {

bool writeNew(const std::filesystem::path& temporary, std::string_view bytes) {
    return !AtomicFile::writeNew(temporary, bytes, 0644);
}

bool write(const std::vector<std::pair<std::filesystem::path, std::string_view>>& files,
           const Writer& writer) {
    std::vector<std::filesystem::path> temporaries;
    const auto removeTemporaries = [&temporaries] {
        for (const auto& temporary : temporaries) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
        }
    };
    for (const auto& [target, bytes] : files) {
        std::filesystem::path temporary = target;
        temporary += ".tarvik-" + newUuidText() + ".tmp";
        // Recorded before the writer runs, so that a half-written file is removed too when the
        // writer fails.
        temporaries.push_back(temporary);
        if (!writer(temporary, bytes)) {
            removeTemporaries();
            return false;
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::error_code error;
        std::filesystem::rename(temporaries[i], files[i].first, error);
        if (error) {
            // The files renamed so far already stand; the rest stay as they were.
            temporaries.erase(temporaries.begin(), temporaries.begin() + static_cast<long>(i));
            // With three files and a failure at i = 2, only the third temporary file is still
            // listed.
            removeTemporaries();
            return false;
        }
    }
    return true;
}

} // namespace tarvik::KalmetFileSet
