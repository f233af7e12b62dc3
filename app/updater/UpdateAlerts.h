#pragma once

#include <QString>

#include <functional>

namespace tarvik {

/// The questions and reports of the updater: the seam between it and the message boxes.
class UpdateAlerts {
public:
    virtual ~UpdateAlerts() = default;
    /// Asks whether to update now; `done` gets true for "Aktualizovat" and false for any other
    /// ending ("Aktualizovat později", closing the box).
    virtual void ask(const QString& text, const QString& informative,
                     std::function<void(bool install)> done) = 0;
    /// A report with only an OK button, modal for the application.
    virtual void inform(const QString& text, const QString& informative) = 0;
};

/// The message boxes: window-modal on the active window, else on the front project window, else
/// on any visible window; application-modal when no window is shown.
class SystemUpdateAlerts : public UpdateAlerts {
public:
    void ask(const QString& text, const QString& informative,
             std::function<void(bool install)> done) override;
    void inform(const QString& text, const QString& informative) override;
};

} // namespace tarvik
