#pragma once

#include <netinet/in.h>
#include <sys/time.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tarvik {

/// Resolves a host text and a port into an IPv4 socket address: a dotted-decimal address is
/// taken as it is, anything else goes to the system resolver (first IPv4 result). The port is
/// stored in network byte order.
std::optional<sockaddr_in> resolveAddress(const std::string& host, std::uint16_t port);

/// A time-out in milliseconds as the whole seconds and microseconds of a socket option.
timeval socketTimeout(int milliseconds);

} // namespace tarvik
