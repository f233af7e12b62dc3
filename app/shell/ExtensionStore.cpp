/*
 * Holds the process-wide pointer to the store; install replaces it without deleting the earlier
 * one.
 */
#include "shell/ExtensionStore.h"

namespace tarvik {

namespace {

ExtensionStore* installedStore = nullptr;

} // namespace

ExtensionStore* ExtensionStore::shared() {
    return installedStore;
}

void ExtensionStore::install(ExtensionStore* store) {
    installedStore = store;
}

} // namespace tarvik
