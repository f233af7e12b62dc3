// Drawing a large page in the editor: a generated page of 500 blocks of mixed families in a grid
// and 800 wires between them. BM_PageLayout lays out the whole page (block geometry and wire
// routes), as every redraw does; BM_ViewportPaint paints a 1400 x 880 view of the page's middle
// through the editor's canvas at device-pixel ratios 1 and 2, BM_LivePaint the same with the
// values of a running simulator; BM_PlainShapes paints the same block frames and wire polylines
// straight with QPainter as the yardstick. Goals: layout under 10 ms, each paint under 8 ms and
// within 4x of the plain shapes.

#include "GeneratedProject.h"
#include "QtBenchmarkMain.h"

#include "canvas/CanvasHooks.h"
#include "canvas/CanvasView.h"
#include "canvas/PageGeometry.h"
#include "canvas/PageLayout.h"
#include "catalog/BlockCatalog.h"
#include "settings/SettingsStore.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tarvik;
using tarvik::bench::drawnFamilies;
using tarvik::bench::GeneratedProject;

constexpr int blockCount = 500;
constexpr int wireCount = 800;
constexpr int columns = 25;
constexpr int columnStep = 210;
constexpr int rowStep = 160;
constexpr QSize viewport(1400, 880);
const QString page = QStringLiteral("List 1");

/// The page: blocks in rows of 25, each wired from its left neighbour and, while wires are
/// left, from the block above it, into inputs that no other wire takes.
QvnProject generatedPage() {
    GeneratedProject generated;
    std::vector<XmlNodePtr> blocks;
    for (int i = 0; i < blockCount; ++i) {
        XmlNodePtr node = generated.block(
            drawnFamilies[static_cast<std::size_t>(i) % drawnFamilies.size()], "List 1", 1 + i % 3);
        node->setAttribute(std::to_string(40 + i % columns * columnStep), "X");
        node->setAttribute(std::to_string(40 + i / columns * rowStep), "Y");
        blocks.push_back(node);
    }
    const auto inputs = [&](int i) {
        return static_cast<int>(
            blocks[static_cast<std::size_t>(i)]->child("IN_PINS")->children.size());
    };
    const auto id = [&](int i) {
        return GeneratedProject::id0(blocks[static_cast<std::size_t>(i)]);
    };
    int wires = 0;
    for (int i = 0; i < blockCount && wires < wireCount; ++i) {
        if (i % columns != 0 && inputs(i) > 0) {
            generated.wire(id(i - 1), 0, id(i), 0);
            ++wires;
        }
    }
    for (int i = columns; i < blockCount && wires < wireCount; ++i) {
        if (inputs(i) > 1) {
            generated.wire(id(i - columns), 0, id(i), 1);
            ++wires;
        }
    }
    for (int i = 2; i < blockCount && wires < wireCount; ++i) {
        if (inputs(i) > 2) {
            generated.wire(id(i - 2), 0, id(i), 2);
            ++wires;
        }
    }
    return QvnProject(generated.project().root()->copy());
}

/// The simulator's values for the canvas, as a running simulation hands them over.
class RunningSimulation : public LiveSession {
public:
    explicit RunningSimulation(const QvnProject& project)
        : m_simulator(SimulatorBuilder::build(project, BlockCatalog::shared())) {
        for (int pass = 0; pass < 5; ++pass) {
            for (int thread = 1; thread <= 3; ++thread) {
                m_simulator->runThreadNow(thread);
            }
        }
    }
    bool isSimulating() const override { return true; }
    bool isWatching() const override { return false; }
    const LiveValues* liveValues() const override { return m_simulator.get(); }
    bool click(std::int64_t, std::optional<int>) override { return false; }
    void release(std::int64_t) override {}
    void pressInput(const XmlNodePtr&) override {}
    void releaseInput(const XmlNodePtr&) override {}
    void toggleBoolVar(std::int64_t, const std::string&) override {}
    bool hasSimulatorModule(std::int64_t) const override { return true; }
    std::pair<double, double> lowHighValues(std::int64_t) const override { return {0, 1}; }
    double outputValue(std::int64_t) const override { return 0; }
    void setVariable(std::int64_t, double) override {}

private:
    std::unique_ptr<Simulator> m_simulator;
};

/// The editor's canvas on the generated page, shown with a 1400 x 880 view of the page's
/// middle; settings and saved blocks live in a folder of their own.
class Canvas {
public:
    Canvas()
        : m_settings(std::filesystem::path(m_folder.filePath("settings.json").toStdString())),
          m_options(m_settings), m_document(opened(m_folder.filePath("page.jzt"))),
          m_live(m_document->project()) {
        m_state.setPage(page);
        m_view = std::make_unique<CanvasView>(*m_document, m_state, m_options);
        m_view->resize(viewport);
        m_view->show();
        // The frame and the scroll bars take their room from the view, not from the viewport.
        m_view->resize(viewport + (m_view->size() - m_view->viewport()->size()));
        QApplication::processEvents();
        for (QScrollBar* bar : {m_view->horizontalScrollBar(), m_view->verticalScrollBar()}) {
            bar->setValue((bar->minimum() + bar->maximum()) / 2);
        }
        QApplication::processEvents();
    }

    /// The generated page as a document opened from its file.
    static std::unique_ptr<QvnDocument> opened(const QString& path) {
        const std::string bytes = generatedPage().data(QvnProject::FileFormat::tarvik);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
                static_cast<qint64>(bytes.size())) {
            std::abort();
        }
        file.close();
        return std::unique_ptr<QvnDocument>(QvnDocument::open(path));
    }

    void setLive(bool live) {
        m_view->setLiveSession(live ? &m_live : nullptr);
        m_view->refresh();
    }

    /// What the view shows, painted as a paint event of the canvas paints it. The surface is
    /// opaque, so the window's backing store is not cleared beneath it and neither is the image.
    void paint(QImage& image) {
        QWidget* surface = m_view->surface();
        const QRect shown(surface->mapFrom(m_view->viewport(), QPoint(0, 0)),
                          m_view->viewport()->size());
        surface->render(&image, QPoint(), QRegion(shown));
    }

    QvnProject& project() { return m_document->project(); }

private:
    QTemporaryDir m_folder;
    SettingsStore m_settings;
    EditorOptions m_options;
    EditorState m_state;
    std::unique_ptr<QvnDocument> m_document;
    RunningSimulation m_live;
    std::unique_ptr<CanvasView> m_view;
};

/// Made by the first benchmark that needs it, released before the application.
std::unique_ptr<Canvas> shared;

Canvas& canvas() {
    if (!shared) {
        shared = std::make_unique<Canvas>();
    }
    return *shared;
}

QImage viewportImage(qreal ratio) {
    QImage image(viewport * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    return image;
}

void BM_PageLayout(benchmark::State& state) {
    QvnProject& project = canvas().project();
    const PageGeometry geometry = PageGeometry::forEditor();
    for (auto _ : state) {
        PageLayout layout = geometry.page(project, page);
        benchmark::DoNotOptimize(layout);
    }
    const PageLayout layout = geometry.page(project, page);
    state.counters["blocks"] = static_cast<double>(layout.blocks.size());
    state.counters["wires"] = static_cast<double>(layout.wires.size());
}
BENCHMARK(BM_PageLayout)->Unit(benchmark::kMillisecond);

void paintBenchmark(benchmark::State& state, bool live) {
    canvas().setLive(live);
    QImage image = viewportImage(static_cast<qreal>(state.range(0)));
    for (auto _ : state) {
        canvas().paint(image);
        benchmark::DoNotOptimize(image.constBits());
    }
    canvas().setLive(false);
}

void BM_ViewportPaint(benchmark::State& state) {
    paintBenchmark(state, false);
}
BENCHMARK(BM_ViewportPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_LivePaint(benchmark::State& state) {
    paintBenchmark(state, true);
}
BENCHMARK(BM_LivePaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

/// Every block frame and wire polyline of the page, filled and stroked antialiased in the
/// same view, with no text and no renderer around them.
void BM_PlainShapes(benchmark::State& state) {
    const PageLayout layout = PageGeometry::forEditor().page(canvas().project(), page);
    const QPointF origin(layout.bounds.center() -
                         QPointF(viewport.width() / 2.0, viewport.height() / 2.0));
    QImage image = viewportImage(static_cast<qreal>(state.range(0)));
    const QPen wirePen(QColor(40, 90, 200), 1.6);
    const QPen framePen(Qt::black, 1);
    const QBrush frameBrush(QColor(250, 250, 240));
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-origin);
        painter.setPen(wirePen);
        for (const WireLayout& wire : layout.wires) {
            painter.drawPolyline(wire.path.data(), static_cast<int>(wire.path.size()));
        }
        painter.setPen(framePen);
        painter.setBrush(frameBrush);
        for (const auto& [id, block] : layout.blocks) {
            painter.drawRect(block.frame);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PlainShapes)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tarvik::runQtBenchmarks(argc, argv, [] { shared.reset(); });
}
