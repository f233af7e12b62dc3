/*
 * Builds each picture from throwaway objects: a project, a simulator stepped in simulated time, an
 * editor state or a board view, none of which outlives its call. The board and scope pictures go
 * through the image renderer inside a fixed frame or at a size set beforehand, while the chat
 * panel and the board beside it are shown as invisible windows. Failures turn into status 1 on the
 * way out, through load and notWritten. Declaration order matters in these methods: views come
 * after the state, document and simulator they show, so they are destroyed first.
 */
#include "selftest/RenderHarness.h"

#include "ai/AIChatView.h"
#include "ai/AIController.h"
#include "canvas/OffscreenRender.h"
#include "project/QvnProject.h"
#include "selftest/HarnessBoard.h"
#include "selftest/LightPictures.h"
#include "selftest/OffscreenWriters.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "signals/ScopePanel.h"
#include "signals/ScopeState.h"
#include "simulation/BoardSections.h"
#include "simulation/VirtualBoardView.h"
#include "simulator/ScopeCapture.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorScopeBoard.h"

#include <QStringList>

#include <cmath>
#include <ostream>

namespace tarvik {

namespace {

// The paths are taken as bytes in the system's own 8-bit encoding; reading them as UTF-8 could
// spoil accented names where the two differ.
QString pathText(const std::string& path) {
    return QString::fromLocal8Bit(path);
}

} // namespace

// Callers that word the failure themselves pass false for `report`, so that the line does not
// appear twice.
std::optional<QvnProject> RenderHarness::load(const std::string& path, bool report) const {
    std::optional<QvnProject> project = OffscreenRender::loadProject(path);
    if (!project && report) {
        m_context.err << "cannot load " << path << std::endl;
    }
    return project;
}

// Handing back the status lets a caller end with `written ? 0 : notWritten(path)`.
int RenderHarness::notWritten(const std::string& path) const {
    m_context.err << "cannot write " << path << std::endl;
    return 1;
}

int RenderHarness::renderBoard(const std::string& projectPath, const std::string& output) {
    const LightPictures light;
    const std::optional<QvnProject> project = load(projectPath, true);
    if (!project) {
        return 1;
    }
    // The inputs are set before the run, so the program sees them for the whole simulated stretch.
    const std::unique_ptr<Simulator> simulator = HarnessBoard::simulator(*project);
    simulator->setDigitalInput(0, true);
    simulator->setDigitalInput(5, true);
    simulator->setAnalogInput(0, 512);
    HarnessBoard::runTo(*simulator, boardTime);

    const BoardLook look = HarnessBoard::look(*project);
    HarnessBoard board(m_context.settings);
    std::unique_ptr<VirtualBoardView> view = board.view(
        HarnessBoard::target(*simulator, look, BoardPinout::forProfile(look.profile)), false);
    bool written = false;
    if (look.zariZez) {
        // The ZariZez picture has a size of its own: that of the board's row.
        for (int round = 0; round < 2; ++round) {
            // Laying out can change the size the sections ask for, so the size is taken again
            // after a second layout. The explicit resize also makes the image renderer keep this
            // size instead of falling back to the view's own hint.
            OffscreenWriters::layOut(*view);
            view->resize(view->sections().sizeHint());
        }
        written = OffscreenWriters::renderImagePNG(*view, pathText(output));
    } else {
        // Sizes are in points; at the renderer's scale of 2 the files measure 3200 x 680 or 4400 x
        // 840 pixels.
        const QSize frame = look.microbit ? QSize(1600, 340) : QSize(2200, 420);
        // The holder takes over the view, so `view` is empty from here on and the picture is taken
        // of the holder.
        const std::unique_ptr<QWidget> framed = OffscreenWriters::framed(std::move(view), frame);
        written = OffscreenWriters::renderImagePNG(*framed, pathText(output));
    }
    return written ? 0 : notWritten(output);
}

// Loading, running and error lines are all left to OffscreenRender; only the error stream is
// passed along.
int RenderHarness::renderPage(const std::string& projectPath, const std::string& output,
                              long long passes) {
    return OffscreenRender::renderPage(projectPath, output, passes, m_context.err);
}

// The text mixes headings, bold, inline code and bullets with and without indentation, so one
// picture shows how the chat draws each of them.
QString RenderHarness::cannedAnalysis() {
    return QStringList{
        QStringLiteral("Zde je rozbor tvého programu:"),
        QStringLiteral("### 1. Co program dělá"),
        QStringLiteral("Program běží ve vlákně **Tick** a ovládá sedmisegmentový displej na "
                       "základě čítače."),
        QStringLiteral("* **Vstupy:** Tlačítko TL2 (vstup `DI5` na bloku 8xDI1) a softwarová "
                       "proměnná BoolVar1 startují generátor pulzů."),
        QStringLiteral("* **Logika:** PulseGen1 generuje pulzy, Counter1 je počítá."),
        QStringLiteral("### 2. Chyby a rizika"),
        QStringLiteral("  * Nepoužitý ISwitch2 na Listu 1 zabírá místo."),
    }
        .join(QLatin1Char('\n'));
}

int RenderHarness::renderAIPanel(const std::string& output,
                                 const std::optional<std::string>& projectPath) {
    const LightPictures light;
    {
        // The inner block ends the chat, its document and its editor state before the board part
        // begins.
        const std::unique_ptr<EditorState> state = m_context.editorState();
        AIController& ai = state->ai();
        ai.setMode(AIController::Mode::help);
        ai.clear();
        ai.append(AIController::Message::make(AIController::Message::Role::user,
                                              QStringLiteral("co tohle dělá a co je špatně?")));
        ai.append(AIController::Message::make(AIController::Message::Role::assistant,
                                              cannedAnalysis()));
        QvnDocument document;
        AIChatView chat(document, *state);
        // The same height as the window below, so the panel fills it exactly.
        chat.setFixedHeight(700);
        if (!OffscreenWriters::renderViewPNG(chat, pathText(output), 340, 700)) {
            return notWritten(output);
        }
    }
    if (!projectPath) {
        return 0;
    }
    // The chat picture is already on disk at this point and stays there even if the project fails
    // to load and the status becomes 1.
    const std::optional<QvnProject> project = load(*projectPath, false);
    if (!project) {
        // The panel's picture asked for the board beside it: without it the run is not whole.
        m_context.err << "cannot load " << *projectPath << std::endl;
        return 1;
    }
    const std::unique_ptr<Simulator> simulator = HarnessBoard::simulator(*project);
    BoardLook look = HarnessBoard::look(*project);
    // The look is changed to fit the pinout passed below, which is fixed and not taken from the
    // project's profile.
    look.braxo = false;
    HarnessBoard board(m_context.settings);
    const std::unique_ptr<VirtualBoardView> view =
        board.view(HarnessBoard::target(*simulator, look, BoardPinout::braxoP()), true);
    const std::string boardOutput = output + ".board.png";
    return OffscreenWriters::renderViewPNG(*view, pathText(boardOutput), 1300, 360)
               ? 0
               : notWritten(boardOutput);
}

int RenderHarness::renderScope(const std::string& projectPath, const std::string& output) {
    const LightPictures light;
    const std::optional<QvnProject> loaded = load(projectPath, true);
    if (!loaded) {
        return 1;
    }
    QvnDocument document;
    // The document receives the loaded contents, and both the simulator and the panel then work
    // from the document, so they agree on the program.
    document.project().replaceContents(*loaded->root());
    const std::unique_ptr<EditorState> state = m_context.editorState();
    // Declared after the editor state, so the simulator and its probe are gone before the capture
    // that the probe fills.
    const std::unique_ptr<Simulator> simulator = HarnessBoard::simulator(document.project());

    ScopeCapture& capture = state->scope();
    capture.setActive(true);
    // Three channels are in use and the fourth is left empty; the four offsets below belong to
    // them in the same order and keep the traces apart.
    capture.setSources({ScopeSource::digitalOut(9), ScopeSource::digitalOut(11),
                        ScopeSource::digitalIn(5), std::nullopt});
    state->scopeView().setOffset({2.5, 0.5, -1.5, -3.5});
    // The probe has to be in place before the first step, or the start of the run would be missing
    // from the capture.
    simulator->setProbe(SimulatorScopeBoard::recorder(capture));
    simulator->setAnalogInput(0, 470);

    // Without a cycle delay the step is the whole stretch, so the loop runs once, at t = 0, and
    // then ends. With a delay of 10 it makes 300 steps, from 0 to 2990.
    const double delay = simulator->cycleDelay() > 0 ? simulator->cycleDelay() : scopeTime;
    double t = 0;
    do {
        const auto whole = static_cast<long long>(std::trunc(t));
        // The level flips every 700 ms: off from 0, on from 700, off from 1400, on from 2100 and
        // off again from 2800 to the end.
        simulator->setDigitalInput(5, (whole / scopePeriod) % 2 == 1);
        simulator->step(t);
        t += delay;
    } while (t < scopeTime);
    state->scopeView().setTimeIndex(6);

    ScopePanel* panel = ScopePanel::simulation(*state, document);
    // The bare pointer from the factory is owned from here on, first by the temporary and then by
    // the holder, which deletes the panel before the state and document go.
    const std::unique_ptr<QWidget> framed =
        OffscreenWriters::framed(std::unique_ptr<QWidget>(panel), QSize(1000, 330));
    return OffscreenWriters::renderImagePNG(*framed, pathText(output)) ? 0 : notWritten(output);
}

} // namespace tarvik
