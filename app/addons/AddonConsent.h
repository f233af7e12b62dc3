#pragma once

#include <QString>

#include <functional>
#include <string>

namespace tarvik {

/// The question before an add-on of the account first runs: it is a program that runs inside
/// Tarvik with the project and the windows in reach, so only the user lets it in.
class AddonConsent {
public:
    AddonConsent() = delete;

    static QString question(const std::string& name);
    /// Asks without blocking; `answer` gets true for "Povolit", false for "Nepovolit" or a
    /// closed question.
    static void ask(const std::string& name, std::function<void(bool)> answer);
};

} // namespace tarvik
