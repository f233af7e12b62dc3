/*
 * Unpacks a gzip-compressed tar archive into an existing folder, checking each entry before it
 * reaches the disk. unpack streams headers from a libarchive reader to a disk writer: memberParts
 * splits and checks the names, joined rebuilds them under the resolved folder, and copyData moves
 * the contents while counting bytes. Symbolic links are checked twice, by their text on the way in
 * and by where they resolve once the archive is written. A failed check throws UpdateError through
 * refuse and leaves what was already written in place.
 */
#include "updater/ArchiveUnpacker.h"

#include "updater/UpdateError.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

namespace {

const char* const kUnpackFailed = "Archiv s novou verzí se nepodařilo rozbalit.";

struct ReadDeleter {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
struct WriteDeleter {
    void operator()(archive* writer) const { archive_write_free(writer); }
};

// Being noreturn, it ends the path at each failed check, so the code after a check may rely on it,
// such as dereferencing parts.
[[noreturn]] void refuse() {
    throw UpdateError(kUnpackFailed);
}

/// The path's parts, or none for an absolute path, an empty one or one with "..".
std::optional<std::vector<std::string>> memberParts(std::string_view path) {
    if (path.empty() || path.front() == '/') {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The bound includes size() so that the part after the last slash is read too; with no slash
    // left, start becomes size() + 1 and the loop ends.
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, slash - start);
        if (part == "..") {
            return std::nullopt;
        }
        // Empty and "." parts vanish, so "./r/bin//run" gives r, bin, run. A path made of nothing
        // else, such as "./", ends up without parts and is rejected below.
        if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = slash + 1;
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    return parts;
}

/// Whether a symbolic link at the member path, pointing at the target, stays inside the
/// member's top folder: the release folder is moved on its own, so a link out of it would
/// point elsewhere afterwards.
bool linkStaysInside(const std::vector<std::string>& member, std::string_view target) {
    if (target.empty() || target.front() == '/') {
        return false;
    }
    // Begins in the link's own folder; memberParts yields at least one part, so end() - 1 is
    // valid. For r/lib/a the target "../bin/x" walks r/lib, r, r/bin/x and passes, while "../../x"
    // would leave r and fails.
    std::vector<std::string> place(member.begin(), member.end() - 1);
    std::size_t start = 0;
    while (start <= target.size()) {
        const std::size_t slash = std::min(target.find('/', start), target.size());
        const std::string_view part = target.substr(start, slash - start);
        if (part == "..") {
            if (place.size() <= 1) {
                return false;
            }
            place.pop_back();
        } else if (!part.empty() && part != ".") {
            place.emplace_back(part);
        }
        start = slash + 1;
    }
    return !place.empty();
}

std::string joined(const std::filesystem::path& folder, const std::vector<std::string>& parts) {
    std::filesystem::path path = folder;
    for (const std::string& part : parts) {
        path /= part;
    }
    return path.string();
}

void copyData(archive* reader, archive* writer, std::int64_t& written) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    while (true) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) {
            return;
        }
        if (status != ARCHIVE_OK) {
            refuse();
        }
        // The count runs across the whole archive and is tested before the block is written, so
        // the limit holds for real data whatever the headers declare.
        written += std::int64_t(size);
        if (written > ArchiveUnpacker::maxBytes ||
            archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK) {
            refuse();
        }
    }
}

} // namespace

void ArchiveUnpacker::unpack(const std::filesystem::path& archivePath,
                             const std::filesystem::path& folder) {
    const std::unique_ptr<archive, ReadDeleter> reader(archive_read_new());
    const std::unique_ptr<archive, WriteDeleter> writer(archive_write_disk_new());
    if (!reader || !writer) {
        refuse();
    }
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    // The writer also refuses to write through a link; the folder's own path is resolved first,
    // so only the archive's links count.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    std::error_code error;
    // canonical fails on a missing folder, so the caller has to create it first.
    const std::filesystem::path root = std::filesystem::canonical(folder, error);
    if (error) {
        refuse();
    }
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK) {
        refuse();
    }
    int entries = 0;
    std::int64_t declared = 0;
    std::int64_t written = 0;
    std::vector<std::vector<std::string>> links;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const char* name = archive_entry_pathname(entry);
        const auto parts = name != nullptr ? memberParts(name) : std::nullopt;
        // An archive with exactly maxEntries entries still passes; the next one is refused.
        if (!parts || ++entries > maxEntries) {
            refuse();
        }
        const mode_t type = archive_entry_filetype(entry);
        if (const char* hardlink = archive_entry_hardlink(entry); hardlink != nullptr) {
            const auto target = memberParts(hardlink);
            // A hard link names its target by archive path, so that gets the same check as a
            // member and must share its top folder: r/a may link to r/b but not to q/b. It is then
            // rebuilt under root, since a relative path would be looked up from the working
            // directory.
            if (!target || target->front() != parts->front()) {
                refuse();
            }
            archive_entry_set_hardlink(entry, joined(root, *target).c_str());
        } else if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (target == nullptr || !linkStaysInside(*parts, target)) {
                refuse();
            }
            links.push_back(*parts);
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            refuse();
        }
        declared += archive_entry_size(entry);
        if (declared > maxBytes) {
            refuse();
        }
        // No set-id bits and nothing others may write; folders stay the owner's to clean up.
        archive_entry_set_perm(entry, type == AE_IFDIR ? 0755 : archive_entry_perm(entry) & 0755);
        // The name becomes absolute under root, so adding ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS
        // to the writer's options would make it reject these entries.
        archive_entry_set_pathname(entry, joined(root, *parts).c_str());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
            refuse();
        }
        if (type == AE_IFREG && archive_entry_size(entry) > 0) {
            copyData(reader.get(), writer.get(), written);
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
            refuse();
        }
    }
    // The loop ends on any status but ARCHIVE_OK, and only a proper end of archive counts as
    // success. Closing here, not in the deleter, lets a failure be noticed.
    if (status != ARCHIVE_EOF || archive_write_close(writer.get()) != ARCHIVE_OK) {
        refuse();
    }
    // A link may point through another link ("a" to "..", "b" to "a/.."): only the links as
    // they now resolve on the disk show whether they stay in their release folder.
    for (const std::vector<std::string>& link : links) {
        const std::filesystem::path top = root / link.front();
        const std::filesystem::path resolved =
            std::filesystem::weakly_canonical(joined(root, link), error);
        // Compares whole path parts: reaching the end of top means the resolved path begins with
        // it, and r2 does not pass for r. With r/d/a to ".." and r/d/b to "a/..", both texts pass,
        // but b resolves to root and is refused.
        const auto inside =
            std::mismatch(top.begin(), top.end(), resolved.begin(), resolved.end()).first;
        if (error || inside != top.end()) {
            refuse();
        }
    }
}

} // namespace tarvik
