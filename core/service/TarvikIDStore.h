#pragma once

#include <optional>
#include <string>

namespace tarvik {

/// Where the account session keeps its saved sign-in between runs. The record holds the
/// refresh token and the device key, so the application's store is the desktop's secret
/// service, never a plain file; without one, a sign-in lasts for the run only.
class TarvikIDStore {
public:
    virtual ~TarvikIDStore() = default;
    /// The stored bytes; none when there are none or they cannot be read. Never fails.
    virtual std::optional<std::string> load() = 0;
    /// Bytes replace what is stored; none removes it. Never fails.
    virtual void save(const std::optional<std::string>& bytes) = 0;
};

} // namespace tarvik
