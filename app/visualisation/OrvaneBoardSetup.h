#pragma once

// The service's records and the board plan name a member `signals`, which the window toolkit
// takes for its own keyword: this header comes before any Qt header.
#include "visualisation/BoardSetup.h"
#include "visualisation/OrvaneBoardPlan.h"
#include "visualisation/OrvaneBoardRegistration.h"
#include "visualisation/OrvaneBoardSheet.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

namespace tarvik {

class QbnMaster;
class QvnDocument;
class TarvikAccount;
class WatchController;

/// One run of "Nahrát na desku" once its checks passed: registers the board with the service,
/// writes the settings into it, records it in the project and waits until it reports that it
/// joined the Wi‑Fi and the service. It belongs to the document, not to the sheet: closing the
/// sheet only stops the reports to it. The board's master stays open from the transfer to the
/// end, with one exchange in flight at a time; every exchange and service call runs on the
/// thread pool.
class OrvaneBoardSetup : public QObject {
public:
    /// What the checks prepared.
    struct Request {
        TarvikIDClient::DeviceRegistration registration;
        OrvaneBoardPlan plan;
        WifiNetwork network;
        std::string password;
    };

    static void runSetup(QvnDocument& document, WatchController& watch, OrvaneBoardSheet& sheet,
                         TarvikAccount& account, OrvaneBoardSheet::Pause pause, Request request);

private:
    OrvaneBoardSetup(QvnDocument& document, WatchController& watch, OrvaneBoardSheet& sheet,
                     TarvikAccount& account, OrvaneBoardSheet::Pause pause, Request request);

    void registerBoard();
    void transfer();
    void transferred(bool accepted);
    void poll();
    void judge(const std::optional<BoardCloudStatus>& status);
    void report(const OrvaneBoardSheet::Phase& phase);
    void step(const QString& text);
    void fail(const std::exception_ptr& error);
    /// The flow is over: the master goes with it.
    void finish();

    QPointer<QvnDocument> m_document;
    QPointer<WatchController> m_watch;
    QPointer<OrvaneBoardSheet> m_sheet;
    TarvikAccount& m_account;
    OrvaneBoardSheet::Pause m_pause;
    Request m_request;
    OrvaneDeviceCredential m_credential;
    std::shared_ptr<QbnMaster> m_master;
    int m_polls = 0;
};

} // namespace tarvik
