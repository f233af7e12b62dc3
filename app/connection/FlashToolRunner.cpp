/*
 * Runs an outside tool as a child process and publishes its log, progress and result through one
 * changed() signal. runTool() marks the run as started, waits for the serial port and then calls
 * start(), whose process signals feed handleOutput(). That cuts the bytes into lines for
 * handleLine(), which updates either the progress or the log. The exit ends in toolExited(), where
 * a failure hook may take over before a result is set.
 */
#include "connection/FlashToolRunner.h"

#include "comm/SerialPort.h"

#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>

namespace tarvik {

FlashToolRunner::FlashToolRunner(PortRelease releasePort, QObject* parent)
    : QObject(parent), m_releasePort(std::move(releasePort)) {}

// The process is a child object, destroyed only after this class's own members are gone. Ending a
// live process there can still emit signals, and the lambdas would then write to a dead log, so
// they are cut off first.
FlashToolRunner::~FlashToolRunner() {
    if (m_process) {
        m_process->disconnect(this);
    }
}

void FlashToolRunner::appendLog(const QString& line) {
    m_log << line;
    emit changed();
}

void FlashToolRunner::replaceLog(QStringList lines) {
    m_log = std::move(lines);
    emit changed();
}

// Without a progress value the old one stays, while an empty `finished` does clear the earlier
// result.
void FlashToolRunner::setState(bool running, std::optional<bool> finished,
                               std::optional<double> progress) {
    m_running = running;
    m_finished = finished;
    if (progress) {
        m_progress = *progress;
    }
    emit changed();
}

void FlashToolRunner::runTool(const QString& path, const QStringList& arguments,
                              FailureHook onFailure) {
    m_onFailure = std::move(onFailure);
    m_running = true;
    m_finished.reset();
    m_progress = 0;
    emit changed();
    // The tool needs the port the watch may hold: it starts once that has let go.
    whenPortFree([runner = QPointer(this), path, arguments] {
        // The port may be released late, when the runner is already gone; the QPointer is then
        // null and nothing starts.
        if (runner) {
            runner->start(path, arguments);
        }
    });
}

void FlashToolRunner::whenPortFree(std::function<void()> then) {
    if (m_releasePort) {
        m_releasePort(std::move(then));
    } else {
        then();
    }
}

void FlashToolRunner::start(const QString& path, const QStringList& arguments) {
    // A failure hook may start the next run from inside the old process's finished signal, so the
    // old object must outlive that signal and is deleted later.
    if (m_process) {
        m_process->deleteLater();
    }
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_pending.clear();
    QProcess* process = m_process;
    connect(process, &QProcess::readyRead, this,
            [this, process] { handleOutput(process->readAll()); });
    connect(process, &QProcess::finished, this,
            [this, process](int code, QProcess::ExitStatus status) {
                // Output still unread at the exit belongs to the run and comes before its result.
                handleOutput(process->readAll());
                if (!m_pending.isEmpty()) {
                    handleLine(std::exchange(m_pending, {}));
                }
                toolExited(status == QProcess::CrashExit ? -1 : code);
            });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Only a failed start is handled here, because finished never comes after it. A crash also
        // reports finished and gets its result there.
        if (error != QProcess::FailedToStart) {
            return;
        }
        m_log << QStringLiteral("Nelze spustit esptool: ") + process->errorString();
        m_running = false;
        m_finished = false;
        emit changed();
    });
    process->start(path, arguments);
}

void FlashToolRunner::handleOutput(const QByteArray& chunk) {
    // Bytes are collected before decoding, so a UTF-8 character cut between two chunks is whole
    // again. For "ab\r\ncd", "ab" and an empty line are handled and "cd" waits.
    m_pending += chunk;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending[i] == '\r' || m_pending[i] == '\n') {
            handleLine(m_pending.mid(begin, i - begin));
            begin = i + 1;
        }
    }
    m_pending.remove(0, begin);
    emit changed();
}

void FlashToolRunner::handleLine(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError()) {
        return; // a line that is not UTF-8 is lost, the run goes on
    }
    qsizetype first = 0;
    qsizetype last = decoded.size();
    while (first < last && (decoded[first] == u' ' || decoded[first] == u'\t')) {
        ++first;
    }
    while (last > first && (decoded[last - 1] == u' ' || decoded[last - 1] == u'\t')) {
        --last;
    }
    const QString line = decoded.mid(first, last - first);
    if (line.isEmpty()) {
        return;
    }
    // A progress line such as "Writing (42 %)" sets 0.42 and stays out of the log; one without a
    // percentage is logged.
    if (line.startsWith(QStringLiteral("Writing"))) {
        static const QRegularExpression percent(QStringLiteral("(\\d+(\\.\\d+)?) ?%"));
        if (const QRegularExpressionMatch match = percent.match(line); match.hasMatch()) {
            bool ok = false;
            const double value = match.captured(1).toDouble(&ok);
            if (ok) {
                m_progress = std::min(value / 100.0, 1.0);
            }
            return;
        }
    }
    m_log << line;
}

void FlashToolRunner::toolExited(int status) {
    if (status != 0) {
        // When the hook takes over, the state stays running and no result is shown, since the next
        // run will bring its own.
        if (m_onFailure && m_onFailure(false)) {
            return;
        }
        if (m_resetPort && !m_resetPort->empty() && SerialPort::resetESP(*m_resetPort)) {
            m_log << QStringLiteral("Deska byla restartována zpět do svého programu.");
        }
    }
    m_running = false;
    m_finished = status == 0;
    if (status == 0) {
        m_progress = 1;
    }
    emit changed();
}

} // namespace tarvik
