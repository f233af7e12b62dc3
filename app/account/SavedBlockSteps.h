#pragma once

#include "account/TarvikAccount.h"
#include "shell/SavedBlocks.h"

#include <QString>

#include <exception>
#include <string>

namespace tarvik::SavedBlockSteps {

/// Marks the block as worked on.
inline void addBusy(SavedBlocks& model, const QString& name) {
    auto busy = model.busy();
    busy.insert(name);
    model.setBusy(busy);
}

inline void removeBusy(SavedBlocks& model, const QString& name) {
    auto busy = model.busy();
    busy.erase(name);
    model.setBusy(busy);
}

/// The text of a failed operation: its own for no connection, the service's for its refusals,
/// `other` for everything else (packing, Base64, a package that is no project).
inline QString failureText(const std::exception_ptr& error, const QString& offline,
                           const QString& other) {
    if (const auto serviceError = TarvikAccount::serviceError(error)) {
        return serviceError->code == "offline" ? offline
                                               : QString::fromStdString(serviceError->message);
    }
    return other;
}

inline std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace tarvik::SavedBlockSteps
