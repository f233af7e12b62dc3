#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QWidget;

namespace tarvik {

class OrvaneHost;
class QvnDocument;
class SettingsStore;

/// Sends the values a document configures for HTTP to its endpoint, once the user has approved
/// the endpoint's host name, and writes the values of the answer back. Per document at most one
/// request is under way, and a new one starts no sooner than half a second before the period
/// is over, whichever view of the document asks; the request runs on the thread pool, its
/// answer is applied on the main thread. Approved names are kept in the settings, declined ones
/// until the program quits. Main thread only.
class OrvaneHttpPush : public QObject {
    Q_OBJECT

public:
    /// Shows the approval question: message, informative text and buttons in order; the index
    /// of the one chosen.
    using Ask = std::function<int(const QString& message, const QString& informative,
                                  const QStringList& buttons)>;

    static constexpr const char* approvedHostsSetting = "OrvaneHttpApprovedHosts";

    /// The program's own: the user's settings and a modal alert.
    static OrvaneHttpPush& shared();

    OrvaneHttpPush(SettingsStore& settings, Ask ask);

    /// One look of a view's tick: sends the host's request when its name is approved, nothing
    /// is in flight for the document and the period allows; asks for approval otherwise.
    void pushHttp(const std::shared_ptr<OrvaneHost>& host, QvnDocument& document,
                  std::chrono::system_clock::time_point now);
    /// Queues the approval question for the name; at most one is queued or shown at a time.
    void askHttpApproval(const std::string& name);

    /// The approved names, as stored (a JSON array of texts); empty when missing or damaged.
    std::vector<std::string> approvedHosts() const;

private:
    void answer(const std::string& name, int chosen);

    SettingsStore& m_settings;
    Ask m_ask;
    std::set<std::uint64_t> m_inFlight;
    std::map<std::uint64_t, std::chrono::system_clock::time_point> m_lastSent;
    std::set<std::string> m_declined;
    bool m_asking = false;
};

} // namespace tarvik
