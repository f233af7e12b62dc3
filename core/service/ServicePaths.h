#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik::ServicePaths {

/// The text percent-encoded (UTF-8) as a URL query component: every byte but the unreserved
/// letters, digits and "-._~".
std::string queryComponent(std::string_view text);
/// The path, then "?" and the name=value items joined by "&" when there are any.
std::string withQuery(std::string_view path,
                      const std::vector<std::pair<std::string, std::string>>& items);
/// A UUID as it goes into a path: upper case. Throws TarvikIDError status 0 "invalid_id" for
/// text that is no UUID, so that nothing but an identifier ever reaches the path.
std::string uuid(std::string_view id);
/// A public link's session name as it goes into a path: 3 to 32 of a-z, 0-9, "-" and "_".
/// Throws TarvikIDError status 0 "invalid_name" for any other, so that a name can never
/// reach another path of the service.
std::string sessionName(std::string_view name);

} // namespace tarvik::ServicePaths
