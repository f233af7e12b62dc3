#include "shell/QuitOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvik {

namespace {

// A signal handler may do next to nothing: it writes one byte, and the event loop, woken by the
// socket, does the quitting.
int wakeFds[2] = {-1, -1};
volatile std::sig_atomic_t received = 0;

void onSignal(int number) {
    if (received != 0) {
        std::signal(number, SIG_DFL);
        std::raise(number);
        return;
    }
    received = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFds[1], &byte, 1);
}

} // namespace

void quitOnSignals() {
    if (wakeFds[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeFds) != 0) {
        return;
    }
    auto* notifier =
        new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        while (::read(wakeFds[0], &byte, 1) > 0) {
        }
        // exit, not quit: it leaves a dialog's loop as well as the main one.
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace tarvik
