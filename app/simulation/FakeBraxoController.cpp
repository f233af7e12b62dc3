/*
 * Runs a simulated board on demand and exposes it to the user interface. toggle creates or stops
 * the board; while it exists, a 100 ms timer raises ticks, and the state getters and the closures
 * from target read the simulator through withSimulator. Scope samples take another path: a probe
 * on the board's thread reads them and posts them to the controller's thread, where they are
 * appended. A generation number ties each posted sample to the board that produced it.
 */
#include "simulation/FakeBraxoController.h"

#include "CzechNoun.h"
#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardObserver.h"
#include "breadboard/BreadboardTicker.h"
#include "comm/CommProfile.h"
#include "signals/ScopeState.h"
#include "simulator/FakePlc.h"
#include "simulator/ScopeCapture.h"
#include "simulator/SimulatorScopeBoard.h"
#include "simulator/VirtualBoard.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

namespace tarvik {

namespace {

// The application's one shared breadboard, ticked by one timer whichever window shows it.
std::shared_ptr<Breadboard> sharedTickingBreadboard() {
    // A static local, so the ticker is made on the first call only and later calls just return the
    // shared breadboard.
    static BreadboardTicker* const ticker =
        new BreadboardTicker(new BreadboardObserver(Breadboard::shared(), qApp), qApp);
    (void)ticker;
    return Breadboard::shared();
}

constexpr int tickIntervalMs = 100;
constexpr const char* boardProfile = "Braxo-P";

/// Decimal digits with an optional leading "+", nothing trimmed, at most `max`.
std::optional<std::uint64_t> unsignedNumber(const QString& text, std::uint64_t max) {
    QStringView digits(text);
    if (digits.startsWith(QLatin1Char('+'))) {
        digits = digits.mid(1);
    }
    if (digits.isEmpty() || digits.size() > 20) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c.unicode() - '0');
        // Checked after each digit, so the value cannot run far past max and overflow. With a max
        // of 65535, "65536" passes 6553 and is refused at the last 6.
        if (value > max) {
            return std::nullopt;
        }
    }
    return value;
}

} // namespace

FakeBraxoController::FakeBraxoController(QObject* parent)
    : QObject(parent), m_port(QString::number(defaultPort)),
      m_password(QString::number(defaultBoardPassword)), m_scope(std::make_shared<ScopeCapture>()),
      m_scopeView(new ScopeState(this)) {
    m_timer.setInterval(tickIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &FakeBraxoController::raiseTick);
}

FakeBraxoController::~FakeBraxoController() {
    // The board's threads stop before anything they use goes; nobody is told any more.
    m_plc.reset();
}

void FakeBraxoController::setPort(const QString& value) {
    if (m_port != value) {
        m_port = value;
        emit portChanged();
    }
}

void FakeBraxoController::setPassword(const QString& value) {
    if (m_password != value) {
        m_password = value;
        emit passwordChanged();
    }
}

void FakeBraxoController::setShowScope(bool value) {
    // Set even when the flag is unchanged, so the capture follows the latest call in any case.
    m_scope->setActive(value);
    if (m_showScope != value) {
        m_showScope = value;
        emit showScopeChanged();
    }
}

void FakeBraxoController::setError(const std::optional<QString>& value) {
    if (m_error != value) {
        m_error = value;
        emit errorChanged();
    }
}

void FakeBraxoController::raiseTick() {
    ++m_tick;
    emit tickChanged();
}

// Text that is not a number in range falls back to the default port instead of raising an error.
std::uint16_t FakeBraxoController::portNumber(const QString& text) {
    return static_cast<std::uint16_t>(
        unsignedNumber(text, std::numeric_limits<std::uint16_t>::max()).value_or(defaultPort));
}

std::uint32_t FakeBraxoController::passwordNumber(const QString& text) {
    return static_cast<std::uint32_t>(
        unsignedNumber(text, std::numeric_limits<std::uint32_t>::max())
            .value_or(defaultBoardPassword));
}

void FakeBraxoController::toggle() {
    if (m_plc) {
        switchOff();
    } else {
        switchOn();
    }
}

void FakeBraxoController::switchOn() {
    std::unique_ptr<FakePlc> board;
    try {
        // Built into a local first: if the constructor throws, m_plc stays empty and no plcChanged
        // goes out, only the error.
        board = std::make_unique<FakePlc>(portNumber(m_port), passwordNumber(m_password),
                                          boardAddress, boardProfile);
    } catch (const std::exception& failure) {
        setError(QStringLiteral("Port ") + m_port + QStringLiteral(" nelze otevřít: ") +
                 QString::fromUtf8(failure.what()));
        return;
    }
    // Raised before the probe captures it, so samples still queued from an earlier board no longer
    // match.
    ++m_generation;
    // Runs on the board's thread under its lock. The controller stops the board before it goes,
    // so `this` outlives every call, and a posted sample that finds the controller gone is
    // dropped with it.
    board->setProbe([this, scope = m_scope, generation = m_generation](Simulator& sim, double now) {
        const ScopeCapture::Sources sources = scope->sharedSources();
        // With no source chosen nothing is read or posted.
        if (std::none_of(sources.begin(), sources.end(),
                         [](const auto& source) { return source.has_value(); })) {
            return;
        }
        std::vector<double> values = ScopeCapture::sample(sim, SimulatorScopeBoard(sim), sources);
        // The scope is appended to on the controller's thread, so the sample is moved into a
        // queued call. Generation and active state are checked on arrival, since either may have
        // changed while it waited.
        QMetaObject::invokeMethod(
            this,
            [this, values = std::move(values), now, generation] {
                if (generation == m_generation && m_scope->active()) {
                    m_scope->append(now, values);
                }
            },
            Qt::QueuedConnection);
    });
    m_plc = std::move(board);
    emit plcChanged();
    m_scope->clear();
    setError(std::nullopt);
    m_timer.start();
}

// Expects a board to exist, which toggle has checked.
void FakeBraxoController::switchOff() {
    m_plc->stop();
    m_plc.reset();
    emit plcChanged();
    m_timer.stop();
    // One more tick after the timer stops lets listeners of tickChanged pick up the switched-off
    // state.
    raiseTick();
}

std::optional<std::vector<std::optional<bool>>> FakeBraxoController::digitalOutputs() const {
    if (m_plc == nullptr) {
        return std::nullopt;
    }
    return m_plc->withSimulator(
        [](Simulator* simulator) -> std::optional<std::vector<std::optional<bool>>> {
            // The board can exist without a simulator, so the result is empty both when switched
            // off and when there is none.
            if (simulator == nullptr) {
                return std::nullopt;
            }
            return simulator->digitalOutputs();
        });
}

bool FakeBraxoController::running() const {
    return m_plc != nullptr && m_plc->state() == FakePlc::State::running;
}

QString FakeBraxoController::statusText() const {
    if (!m_plc) {
        return QStringLiteral("Vypnuto");
    }
    const int uploads = m_plc->uploads();
    if (!running()) {
        // The upload count tells a board whose program has stopped from one that has not received
        // any.
        return uploads != 0 ? QStringLiteral("Zastaveno") : QStringLiteral("Čeká na program");
    }
    const std::size_t blocks = m_plc->withSimulator(
        [](Simulator* sim) { return sim != nullptr ? sim->modules().size() : std::size_t{0}; });
    return QStringLiteral("Program běží · ") +
           QString::fromStdString(blockNoun.counted(static_cast<std::int64_t>(blocks))) +
           QStringLiteral(" · nahrání: ") + QString::number(uploads);
}

BoardTarget FakeBraxoController::target() {
    BoardTarget target;
    // The closures may outlive the controller, so they hold a QPointer and check it before each
    // use, then check for the board. An action with no board or simulator is dropped without
    // notice.
    const QPointer<FakeBraxoController> self(this);
    target.snapshot = [self]() -> std::optional<VirtualBoard::Snapshot> {
        if (!self || !self->m_plc) {
            return std::nullopt;
        }
        return self->m_plc->withSimulator(
            [](Simulator* sim) -> std::optional<VirtualBoard::Snapshot> {
                if (sim == nullptr) {
                    return std::nullopt;
                }
                return VirtualBoard::snapshot(*sim);
            });
    };
    target.perform = [self](const std::function<void(Simulator&)>& action) {
        if (self && self->m_plc) {
            self->m_plc->withSimulator([&action](Simulator* sim) {
                if (sim != nullptr) {
                    action(*sim);
                }
            });
        }
    };
    target.braxo = true;
    target.pinout = BoardPinout::braxoP();
    target.breadboard = sharedTickingBreadboard();
    return target;
}

} // namespace tarvik
