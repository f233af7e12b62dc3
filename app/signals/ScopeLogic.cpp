/*
 * Picks the window of the capture to draw and carries out the panel's operations on the capture
 * and the settings. Neither is owned here: both are reached through the pointers in Source, which
 * must stay valid as long as this object. windowStart() leaves its choice in shownStart and the
 * search result in triggered, and autoScale(), statusLine() and statusColour() read these
 * afterwards, so a drawing calls windowStart() first. Clearing the capture and changing a source
 * by hand end in raiseRevision(), while assignDefaultChannels() emits nothing and relies on its
 * caller to redraw.
 */
#include "signals/ScopeLogic.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "signals/ScopeState.h"
#include "simulator/NumberText.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

QString number(double value) {
    return QString::fromStdString(NumberText::general(value, 3));
}

// A negative channel would turn into a huge index, so callers run validChannel() first.
std::size_t at(int channel) {
    return static_cast<std::size_t>(channel);
}

bool validChannel(int channel) {
    return channel >= 0 && channel < int(ScopeCapture::channelCount);
}

} // namespace

ScopeLogic::ScopeLogic(Source source, QObject* parent)
    : QObject(parent), m_source(std::move(source)) {}

double ScopeLogic::span() const {
    return 10 * view().division();
}

double ScopeLogic::now() const {
    return scope().times().empty() ? 0.0 : scope().times().back();
}

// A stopped screen keeps its window, a found trigger moves it, and without a trigger the mode
// decides between holding the last window and running free.
std::optional<double> ScopeLogic::windowStart() {
    ScopeState& state = view();
    if (scope().times().empty()) {
        return std::nullopt;
    }
    const double div = state.division();
    // Free run puts the newest sample at the right edge. At 20 ms per division and now() = 500 the
    // window starts at 300; at now() = 150 it would start at -50 and is clamped to 0.
    const double freeRun = std::max(now() - span(), 0.0);
    if (!state.running()) {
        return state.shownStart ? *state.shownStart : freeRun;
    }
    // A margin of 9 divisions keeps the triggered window [t - div, t + 9 div] inside the
    // capture; the lookback of 20 divisions bounds the search.
    const std::optional<double> trigger =
        scope().triggerTime(state.triggerChannel(), state.edge(), state.level(), 9 * div, 20 * div);
    // The trigger sits one division in from the left: at 20 ms per division a trigger at 300 ms
    // gives the window from 280 to 480 ms.
    if (trigger) {
        state.shownStart = *trigger - div;
        state.triggered = true;
        // Disarming happens at once, stopping a turn later. The state is the timer's context
        // object, so the call is dropped if the state is destroyed first.
        if (state.single()) {
            state.setSingle(false);
            // After the drawing in progress, which still shows the triggered window running.
            QTimer::singleShot(0, &state, [&state] { state.setRunning(false); });
        }
        return state.shownStart;
    }
    state.triggered = false;
    // Normal mode and an armed single shot hold the last triggered window. After armSingle() there
    // is none, so only the grid is drawn until a trigger arrives.
    if (state.mode() == ScopeState::Mode::normal || state.single()) {
        return state.shownStart;
    }
    state.shownStart = freeRun;
    return freeRun;
}

// Pressing the button in either direction also cancels a single shot that is still waiting.
void ScopeLogic::toggleRun() {
    view().setRunning(!view().running());
    view().setSingle(false);
}

// Dropping the held window keeps an old trace from passing for the awaited shot.
void ScopeLogic::armSingle() {
    view().setSingle(true);
    view().setRunning(true);
    view().shownStart.reset();
}

void ScopeLogic::clearCapture() {
    scope().clear();
    view().shownStart.reset();
    raiseRevision();
}

// The clamp keeps the index inside timeBases: at index 0 a further step gives max(-1, 0) = 0.
void ScopeLogic::shorterTimeBase() {
    view().setTimeIndex(std::max(view().timeIndex() - 1, 0));
}

void ScopeLogic::longerTimeBase() {
    view().setTimeIndex(std::min(view().timeIndex() + 1, int(ScopeState::timeBases.size()) - 1));
}

// Measures the window on screen and picks the scale at which the signal spans at most about six
// divisions. For min 0 and max 24 the wanted scale is 24 / 6 = 4; were the chosen step 5, the
// centre 12 would give the offset -12 / 5 = -2.4. Without a measurement nothing changes.
void ScopeLogic::autoScale(int channel) {
    if (!validChannel(channel)) {
        return;
    }
    ScopeState& state = view();
    const double start = state.shownStart ? *state.shownStart : std::max(now() - span(), 0.0);
    const std::optional<ScopeCapture::Measurement> m =
        scope().measure(channel, start, start + span());
    if (!m) {
        return;
    }
    double range = m->max - m->min;
    // A flat signal has no range, so a fifth of its maximum stands in: a constant 24 counts as
    // 4.8. The floor in the next line covers a constant 0.
    range = std::max(range, 0.2 * std::abs(m->max));
    const double wanted = std::max(range, 0.000001) / 6;
    const auto step = std::find_if(ScopeState::scaleSteps.begin(), ScopeState::scaleSteps.end(),
                                   [wanted](double s) { return s >= wanted; });
    // When no step is large enough, 5000 is the fallback.
    const double scale = step != ScopeState::scaleSteps.end() ? *step : 5000.0;
    const double centre = (m->min + m->max) / 2;
    state.setScale(channel, scale);
    // + 0.0 turns the offset of a signal centred on zero into 0 rather than -0.
    state.setOffset(channel, -centre / scale + 0.0);
    // Only the trigger's own channel moves the level, to midway between its minimum and maximum.
    if (state.triggerChannel() == channel) {
        state.setLevel(centre);
    }
}

// The source list may be shorter than channelCount, so the copy is resized before it is indexed.
// The list is then replaced as a whole.
void ScopeLogic::publish(int channel, const std::optional<ScopeSource>& source) {
    ScopeCapture::Sources sources = scope().sources();
    sources.resize(ScopeCapture::channelCount);
    sources[at(channel)] = source;
    scope().setSources(std::move(sources));
}

void ScopeLogic::raiseRevision() {
    ++m_revision;
    emit revisionChanged();
}

void ScopeLogic::setSource(const ScopeSource& source, int channel) {
    if (!validChannel(channel)) {
        return;
    }
    publish(channel, source);
    // Clearing drops the samples of all channels, not just this one, and the held start with them.
    scope().clear();
    view().shownStart.reset();
    // An analogue input gets a preset view; by the formula in autoScale(), offset -2 at 200 per
    // division centres on the value 400. Other sources keep a scale up to 50, and a coarser one
    // falls back to 1.
    if (source.kind == ScopeSource::Kind::analogIn) {
        view().setScale(channel, 200);
        view().setOffset(channel, -2);
    } else if (view().scale()[at(channel)] > 50) {
        view().setScale(channel, 1);
    }
    raiseRevision();
}

void ScopeLogic::removeSource(int channel) {
    if (!validChannel(channel)) {
        return;
    }
    // The emptied entry stays in the list, so the other channels keep their numbers.
    publish(channel, std::nullopt);
    scope().clear();
    raiseRevision();
}

void ScopeLogic::assignDefaultChannels() {
    const ScopeCapture::Sources& current = scope().sources();
    // One assigned channel is enough to leave the user's choice alone. The second test matters
    // because calling an empty std::function throws.
    if (std::any_of(current.begin(), current.end(), [](const auto& s) { return s.has_value(); }) ||
        !m_source.digitalOutputs) {
        return;
    }
    const std::optional<DigitalOutputs> outputs = m_source.digitalOutputs();
    if (!outputs) {
        return;
    }
    ScopeCapture::Sources sources(ScopeCapture::channelCount);
    std::size_t channel = 0;
    for (std::size_t i = 0; i < outputs->size() && channel < sources.size(); ++i) {
        // This tests whether the output has a value, not whether it is on. With outputs {none, on,
        // none, off}, CH1 becomes DO1 and CH2 becomes DO3.
        if ((*outputs)[i]) {
            sources[channel++] = ScopeSource::digitalOut(int(i));
        }
    }
    // With nothing found the sources stay untouched, and a later call tries again.
    if (channel > 0) {
        scope().setSources(std::move(sources));
    }
}

QString ScopeLogic::numberText(double value) {
    // The bound keeps the cast within qint64 and sends infinities to number(); NaN fails the first
    // comparison and goes there too.
    if (std::round(value) == value && std::abs(value) < 1e9) {
        return QString::number(static_cast<qint64>(value));
    }
    return number(value);
}

QString ScopeLogic::timeText(double milliseconds) {
    if (milliseconds >= 1000) {
        return numberText(milliseconds / 1000) + QStringLiteral(" s");
    }
    return numberText(milliseconds) + QStringLiteral(" ms");
}

// The order of the tests sets the priority. An armed single shot comes before the trigger test,
// since triggered may still be true from an earlier window; once the shot fires it is disarmed,
// and "TRIG'D" shows until the stop.
QString ScopeLogic::statusLine() const {
    const ScopeState& state = view();
    QString word;
    if (!m_source.running) {
        word = m_source.idleText;
    } else if (!state.running()) {
        word = QStringLiteral("STOP");
    } else if (state.single()) {
        word = QStringLiteral("SINGLE – čekám na trigger");
    } else if (state.triggered) {
        word = QStringLiteral("TRIG'D");
    } else if (state.mode() == ScopeState::Mode::normal) {
        word = QStringLiteral("ČEKÁM NA TRIGGER");
    } else {
        word = QStringLiteral("AUTO");
    }
    return word + QStringLiteral("   ") + timeText(state.division()) + QStringLiteral("/dílek");
}

QColor ScopeLogic::statusColour() const {
    if (!view().running()) {
        return red();
    }
    return view().triggered ? green() : orange();
}

std::optional<QString> ScopeLogic::measurementRow(int channel,
                                                  std::optional<double> heldStart) const {
    const ScopeCapture::Sources& sources = scope().sources();
    // The list can be shorter than channelCount, hence the size test before the lookup.
    if (!validChannel(channel) || at(channel) >= sources.size() || !sources[at(channel)]) {
        return std::nullopt;
    }
    const double from = heldStart.value_or(0.0);
    const std::optional<ScopeCapture::Measurement> m =
        scope().measure(channel, from, from + span());
    return QStringLiteral("CH%1 ").arg(channel + 1) + sourceName(*sources[at(channel)]) +
           QStringLiteral(":  ") + (m ? measurementText(*m) : QStringLiteral("–"));
}

QString ScopeLogic::measurementText(const ScopeCapture::Measurement& m) {
    QStringList parts;
    if (m.period) {
        // The period is in milliseconds, so 20 gives 1000 / 20 = 50 Hz.
        parts << QStringLiteral("f ") + number(1000 / *m.period) + QStringLiteral(" Hz  T ") +
                     timeText(*m.period);
        if (m.duty) {
            parts << QStringLiteral("střída ") +
                         QString::fromStdString(NumberText::fixed(*m.duty * 100, 0)) +
                         QStringLiteral(" %");
        }
    }
    if (m.highWidth) {
        parts << QStringLiteral("pulz ") + timeText(*m.highWidth);
    }
    parts << QStringLiteral("min ") + numberText(m.min) + QStringLiteral("  max ") +
                 numberText(m.max);
    // For a constant signal the mean would only repeat the minimum.
    if (m.max != m.min) {
        parts << QStringLiteral("průměr ") + numberText(m.mean);
    }
    return parts.join(QStringLiteral("  ·  "));
}

// Block names are looked up on each call, so a renamed block shows its new name. An unknown block,
// or a missing project, gives "blok 7" for ID 7.
QString ScopeLogic::sourceName(const ScopeSource& source) const {
    switch (source.kind) {
    case ScopeSource::Kind::digitalOut:
        return QStringLiteral("DO%1").arg(source.index);
    case ScopeSource::Kind::digitalIn:
        return QStringLiteral("DI%1").arg(source.index);
    case ScopeSource::Kind::analogIn:
        return QStringLiteral("AI%1").arg(source.index);
    case ScopeSource::Kind::output:
        break;
    }
    const std::optional<QvnModule> module =
        m_source.project ? m_source.project->module(source.moduleID) : std::nullopt;
    if (!module) {
        return QStringLiteral("blok %1").arg(source.moduleID);
    }
    const std::string profile = m_source.project->root()->attribute("PROFILE").value_or("");
    // The pin's number serves as the label unless the catalogue lists a pin with that index.
    QString label = QString::number(source.index);
    for (const ResolvedPin& pin : BlockCatalog::shared().resolvedPins(*module, profile).outputs) {
        if (pin.index == source.index) {
            label = QString::fromStdString(pin.label);
            break;
        }
    }
    return QString::fromStdString(module->name()) + QStringLiteral(".") + label;
}

const std::array<QColor, ScopeCapture::channelCount>& ScopeLogic::traceColours() {
    static const std::array<QColor, ScopeCapture::channelCount> colours = {
        QColor::fromRgbF(1.0f, 0.85f, 0.1f), QColor::fromRgbF(0.2f, 0.9f, 1.0f),
        QColor::fromRgbF(1.0f, 0.35f, 0.85f), QColor::fromRgbF(0.35f, 1.0f, 0.4f)};
    return colours;
}

const QColor& ScopeLogic::background() {
    static const QColor colour = QColor::fromRgbF(0.04f, 0.06f, 0.05f);
    return colour;
}

const QColor& ScopeLogic::green() {
    static const QColor colour(52, 199, 89);
    return colour;
}

const QColor& ScopeLogic::orange() {
    static const QColor colour(255, 149, 0);
    return colour;
}

const QColor& ScopeLogic::red() {
    static const QColor colour(255, 59, 48);
    return colour;
}

} // namespace tarvik
