/*
 * Walks the arguments once, pairing each flag with the argument after it and collecting the rest
 * as files.
 */
#include "settings/LaunchArguments.h"

namespace tarvik {

LaunchArguments LaunchArguments::parse(const std::vector<std::string>& arguments) {
    LaunchArguments result;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" counts as a file.
        if (argument.size() > 1 && argument.front() == '-') {
            if (i + 1 < arguments.size()) {
                // The value may itself begin with "-": "-a -b x" sets a to "-b" and leaves x as a
                // file.
                result.values.try_emplace(argument.substr(1), arguments[i + 1]);
                ++i;
            }
            continue;
        }
        result.files.push_back(argument);
    }
    return result;
}

} // namespace tarvik
