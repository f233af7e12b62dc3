/*
 * Loads a text of the "ai" resource folder on its first request and returns the same stored string
 * afterwards.
 */
#include "ai/AIResources.h"

#include "FileBytes.h"
#include "Resources.h"
#include "catalog/ResourceError.h"

#include <map>
#include <mutex>

namespace tarvik::AIResources {

const std::string& text(std::string_view name) {
    static std::mutex lock;
    static std::map<std::string, std::string, std::less<>> texts;
    std::lock_guard guard(lock);
    if (const auto found = texts.find(name); found != texts.end()) {
        return found->second;
    }
    const std::string file = "ai/" + std::string(name);
    std::string bytes;
    if (FileBytes::read(resourcePath(file), bytes)) {
        throw ResourceError::missing(file);
    }
    // Map nodes do not move and nothing is erased, so returned references stay valid after the
    // lock is released.
    return texts.emplace(std::string(name), std::move(bytes)).first->second;
}

} // namespace tarvik::AIResources
