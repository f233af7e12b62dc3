/*
 * Turns a host text and port into an IPv4 address, and a millisecond time-out into a timeval, in
 * the form the system's socket calls take.
 */
#include "comm/SocketAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

namespace tarvik {

std::optional<sockaddr_in> resolveAddress(const std::string& host, std::uint16_t port) {
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1) {
        return address;
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &results) != 0 || results == nullptr) {
        return std::nullopt;
    }
    std::optional<sockaddr_in> found;
    if (results->ai_family == AF_INET && results->ai_addrlen >= sizeof(sockaddr_in)) {
        // Only the address is copied: the resolver was given no service name, so the port set
        // above has to stay.
        address.sin_addr = reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr;
        found = address;
    }
    freeaddrinfo(results);
    return found;
}

timeval socketTimeout(int milliseconds) {
    timeval value;
    value.tv_sec = milliseconds / 1000;
    // The remainder below one second becomes microseconds: 1500 ms gives 1 s and 500000 µs.
    value.tv_usec = (milliseconds % 1000) * 1000;
    return value;
}

} // namespace tarvik
