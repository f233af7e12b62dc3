/*
 * Answers extension questions from the shared store, which is looked up anew on each call, so a
 * store that appears or goes later is taken into account.
 */
#include "window/StoreExtensionGate.h"

#include "shell/ExtensionStore.h"

namespace tarvik {

StoreExtensionGate& StoreExtensionGate::shared() {
    static StoreExtensionGate gate;
    return gate;
}

bool StoreExtensionGate::isInstalled(const std::string& addon) const {
    const ExtensionStore* store = ExtensionStore::shared();
    return store != nullptr && store->installed().contains(addon);
}

QString StoreExtensionGate::title(const std::string& addon) const {
    const ExtensionStore* store = ExtensionStore::shared();
    // Without a store the identifier itself serves as the title.
    return store != nullptr ? store->title(addon) : QString::fromStdString(addon);
}

} // namespace tarvik
