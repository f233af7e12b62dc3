#include "addons/AddonLoader.h"

#include "addons/TarvikAddon.h"
#include "extensions/TarvikAddonABI.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tarvik {

namespace {

// The library's own file: anonymous memory, sealed once written so that nothing can change
// the code between the checks and the loading. None when it cannot be made.
int sealedFile(std::string_view bytes) {
    const int fd = ::memfd_create("tarvik-addon", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        return -1;
    }
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            ::close(fd);
            return -1;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void release(const TarvikAddonEntry& entry) {
    if (entry.object != nullptr && entry.release != nullptr) {
        entry.release(entry.object);
    }
}

} // namespace

std::shared_ptr<TarvikAddon> AddonLoader::load(std::string_view library, const std::string& name) {
    const int fd = sealedFile(library);
    if (fd < 0) {
        throw Failure(kNoTemporaryFile);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    ::dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        ::close(fd);
        throw Failure(error != nullptr ? error : kMismatch);
    }
    // The loader knows a library by the path it was opened under, and nothing is ever
    // unloaded: were the number given to a later memory file, opening that one would hand
    // back this library. The descriptor stays open for as long as the library stays mapped,
    // which costs nothing more, as the mapping holds the memory anyway.
    const auto create =
        reinterpret_cast<TarvikAddonCreate>(::dlsym(handle, TarvikAddonABI::entrySymbol));
    if (create == nullptr) {
        throw Failure(kNoEntry);
    }
    const TarvikAddonEntry entry = create();
    if (entry.object == nullptr || entry.release == nullptr ||
        !std::equal(TarvikAddonABI::interfaceID.begin(), TarvikAddonABI::interfaceID.end(),
                    entry.interfaceID)) {
        release(entry);
        throw Failure(kMismatch);
    }
    std::shared_ptr<TarvikAddon> addon(
        static_cast<TarvikAddon*>(entry.object),
        [free = entry.release](TarvikAddon* object) { free(object); });
    if (addon->name() != name) {
        throw Failure(kMismatch);
    }
    return addon;
}

} // namespace tarvik
