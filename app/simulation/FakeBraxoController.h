#pragma once

#include "simulator/BoardTarget.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarvik {

class FakePlc;
class ScopeCapture;
class ScopeState;

/// The virtual school board of the window "Virtuální Braxo": switches an emulated Braxo-P on
/// this computer on and off, which answers uploads over UDP on 127.0.0.1 at the typed port and
/// password and runs their program on its own thread. The window learns of the board's progress
/// only from `tick`, raised every 0.1 s while it is on; every read of the board's program goes
/// through the board's lock. Main thread only; signals fire only on real changes.
class FakeBraxoController : public QObject {
    Q_OBJECT

public:
    /// The port used when the typed one is not a port number.
    static constexpr std::uint16_t defaultPort = 59;
    /// The board's address in the board protocol; the projects' default.
    static constexpr std::uint8_t boardAddress = 1;

    explicit FakeBraxoController(QObject* parent = nullptr);
    /// Switches a board that is on off.
    ~FakeBraxoController() override;

    /// The UDP port as typed.
    const QString& port() const { return m_port; }
    void setPort(const QString& value);
    /// The board-protocol password as typed, in decimal.
    const QString& password() const { return m_password; }
    void setPassword(const QString& value);
    /// The running board; null while it is off.
    FakePlc* plc() const { return m_plc.get(); }
    /// Why the last switch-on failed; cleared by a successful one.
    const std::optional<QString>& error() const { return m_error; }
    /// The redraw counter.
    std::int64_t tick() const { return m_tick; }
    /// The samples of this window's oscilloscope; emptied at every switch-on.
    ScopeCapture& scope() const { return *m_scope; }
    /// The settings of this window's oscilloscope, apart from the project window's.
    ScopeState& scopeView() const { return *m_scopeView; }
    /// The board's digital outputs, read under its lock; none while no program runs.
    std::optional<std::vector<std::optional<bool>>> digitalOutputs() const;
    /// The board's program runs.
    bool running() const;
    /// The oscilloscope is shown; the capture takes samples only then.
    bool showScope() const { return m_showScope; }
    void setShowScope(bool value);

    /// Off: makes a board on the typed port and password, or sets `error` and stays off. On:
    /// stops and drops the board.
    void toggle();

    /// "Vypnuto", "Čeká na program", "Zastaveno" or "Program běží · N bloků · nahrání: K".
    QString statusText() const;
    /// Where the board view reads the running program and sends its input: this window's
    /// current board, whichever that is when asked.
    BoardTarget target();

    /// A typed port: decimal digits with an optional "+", 0 to 65535; else 59.
    static std::uint16_t portNumber(const QString& text);
    /// A typed password: decimal digits with an optional "+", an unsigned 32-bit number; else
    /// the board protocol's default.
    static std::uint32_t passwordNumber(const QString& text);

signals:
    void portChanged();
    void passwordChanged();
    void plcChanged();
    void errorChanged();
    void tickChanged();
    void showScopeChanged();

private:
    void switchOn();
    void switchOff();
    void setError(const std::optional<QString>& value);
    void raiseTick();

    QString m_port;
    QString m_password;
    /// Shared with the board's sampling, which runs on the board's thread.
    std::shared_ptr<ScopeCapture> m_scope;
    ScopeState* m_scopeView;
    std::unique_ptr<FakePlc> m_plc;
    std::optional<QString> m_error;
    std::int64_t m_tick = 0;
    QTimer m_timer;
    bool m_showScope = false;
    /// Raised at every switch-on, so that samples of an earlier board still on their way to
    /// the main thread are dropped.
    std::uint64_t m_generation = 0;
};

} // namespace tarvik
