/*
 * Keeps an update check running for the life of the program. start() waits the first delay and
 * enters loopStep(), which pings and, from the ping's completion, schedules itself again. The
 * request runs in the background; its answer goes to the updater and sets the checked flag.
 */
#include "updater/Lifeline.h"

#include "Version.h"
#include "account/AccountTimers.h"
#include "account/BackgroundCall.h"
#include "account/SystemAccountTimers.h"
#include "ai/TarvikAI.h"
#include "service/CurlTransport.h"
#include "service/TarvikIDClient.h"
#include "settings/SettingsStore.h"
#include "updater/UpdateCheck.h"
#include "updater/Updater.h"

#include <QCoreApplication>
#include <QPointer>

#include <random>

namespace tarvik {

namespace {

std::chrono::milliseconds randomFirstDelay() {
    std::random_device seed;
    std::mt19937 engine(seed());
    return std::chrono::milliseconds(std::uniform_int_distribution<int>(3000, 20000)(engine));
}

} // namespace

Lifeline::Lifeline(Setup setup, QObject* parent) : QObject(parent), m_setup(std::move(setup)) {
    // start() calls firstDelay without a test, and calling an empty std::function throws, so it is
    // filled in here.
    if (!m_setup.firstDelay) {
        m_setup.firstDelay = randomFirstDelay;
    }
}

Lifeline& Lifeline::shared() {
    // Built once, on the first call. The application object becomes the parent and deletes it, so
    // make that call while the application exists and do not use the reference afterwards.
    static Lifeline* lifeline = [] {
        using namespace std::chrono_literals;
        SettingsStore& settings = SettingsStore::shared();
        return new Lifeline({.transport = std::make_shared<CurlTransport>(CurlTransport::Timeouts{
                                 .connect = 15s, .idle = 15s, .transfer = 15s}),
                             .baseURL = TarvikIDClient::baseURL(settings),
                             .installID = TarvikAI::installID(settings),
                             .version = kAppShortVersion,
                             .timers = std::make_shared<SystemAccountTimers>(),
                             .updater = &Updater::shared(),
                             .firstDelay = {}},
                            QCoreApplication::instance());
    }();
    return *lifeline;
}

void Lifeline::start() {
    if (m_started) {
        return;
    }
    m_started = true;
    // The timer may fire after this object is gone; the QPointer is then null and the loop ends.
    m_setup.timers->after(m_setup.firstDelay(), [guard = QPointer<Lifeline>(this)] {
        if (guard) {
            guard->loopStep();
        }
    });
}

void Lifeline::loopStep() {
    ping([guard = QPointer<Lifeline>(this)] {
        if (!guard) {
            return;
        }
        // Scheduled only once the ping has ended, so the loop's pings do not overlap: one that
        // takes 10 s puts the next start 910 s after its own.
        guard->m_setup.timers->after(
            std::chrono::duration_cast<std::chrono::milliseconds>(pingInterval), [guard] {
                if (guard) {
                    guard->loopStep();
                }
            });
    });
}

void Lifeline::ping(std::function<void()> done) {
    const HttpRequest request =
        UpdateCheck::request(m_setup.baseURL, m_setup.installID, m_setup.version);
    runInBackground(
        this,
        [transport = m_setup.transport, request](std::stop_token stop) {
            return UpdateCheck::answer(transport->perform(request, stop));
        },
        [this, done = std::move(done)](Outcome<std::optional<UpdateCheck::Answer>> outcome) {
            // Two things can be missing: the outcome itself, or the answer inside a successful
            // one. Both skip the updater, yet done still runs below, which keeps the loop going
            // after a failure.
            if (outcome.ok() && *outcome.value) {
                if (m_setup.updater != nullptr) {
                    m_setup.updater->offer((*outcome.value)->latest);
                }
                if (!m_checkedOnce) {
                    m_checkedOnce = true;
                    emit checkedOnceChanged();
                }
            }
            if (done) {
                done();
            }
        });
}

} // namespace tarvik
