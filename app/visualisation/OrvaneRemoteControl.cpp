/*
 * Holds the remote control checks in one function-local map, where set writes or erases an entry
 * and of looks it up through the document's serial.
 */
#include "visualisation/OrvaneRemoteControl.h"

#include "visualisation/DocumentSerial.h"

#include <map>

namespace tarvik::OrvaneRemoteControl {

namespace {

// Keyed by the documents' serials, which are never given twice.
std::map<std::uint64_t, OrvaneRemoteHub::Control>& registry() {
    static std::map<std::uint64_t, OrvaneRemoteHub::Control> controls;
    return controls;
}

} // namespace

std::optional<OrvaneRemoteHub::Control> of(QvnDocument& document) {
    const auto found = registry().find(documentSerial(document));
    if (found == registry().end()) {
        return std::nullopt;
    }
    // The check is returned by value, so a later set leaves the caller's optional standing.
    return found->second;
}

void set(QvnDocument& document, std::optional<OrvaneRemoteHub::Control> control) {
    if (control) {
        registry().insert_or_assign(documentSerial(document), std::move(*control));
    } else {
        registry().erase(documentSerial(document));
    }
}

} // namespace tarvik::OrvaneRemoteControl
