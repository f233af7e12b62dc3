#pragma once

#include <httplib.h>

#include <thread>

namespace tarvik::test {

/// Binds the server to a free port on 127.0.0.1, serves it on the thread and returns the port
/// once it runs: a stop before then would be lost and leave the thread serving for ever.
int serveOnLoopback(httplib::Server& server, std::thread& thread);

} // namespace tarvik::test
