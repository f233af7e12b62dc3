/*
 * Keeps one process-wide set of window makers: install replaces it whole, and installed asserts
 * that both makers are set before handing it out.
 */
#include "shell/WindowFactory.h"

#include <cassert>
#include <utility>

namespace tarvik {

namespace {

WindowFactory& current() {
    static WindowFactory factory;
    return factory;
}

} // namespace

void WindowFactory::install(WindowFactory factory) {
    current() = std::move(factory);
}

const WindowFactory& WindowFactory::installed() {
    assert(current().projectWindow && current().singleWindows &&
           "the window layer installs its factory before the first application");
    return current();
}

} // namespace tarvik
