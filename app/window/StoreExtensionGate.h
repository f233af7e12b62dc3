#pragma once

#include "canvas/CanvasHooks.h"

namespace tarvik {

/// The canvas's question whether an extension is installed, answered by the installed
/// extension store; nothing is installed while there is none.
class StoreExtensionGate : public ExtensionGate {
public:
    /// The one gate, for every project window.
    static StoreExtensionGate& shared();

    bool isInstalled(const std::string& addon) const override;
    QString title(const std::string& addon) const override;
};

} // namespace tarvik
