// One paint of the LOGO! monitor view into an image, with all ten areas connected and
// disclosed: every tile of 428 elements drawn with its value. Goal: under 5 ms.

#include "QtBenchmarkMain.h"
#include "comm/LogoMap.h"
#include "comm/LogoMonitor.h"
#include "connection/LogoAreaGrid.h"
#include "connection/LogoMonitorController.h"
#include "connection/LogoMonitorView.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using tarvik::LogoArea;
using tarvik::LogoMap;
using tarvik::LogoMonitor;
using tarvik::LogoMonitorController;
using tarvik::LogoMonitorView;

/// A monitor that is never started: the bench hands the controller its states itself.
std::shared_ptr<LogoMonitor> idleMonitor(const tarvik::LogoMonitorRequest& request) {
    return std::make_shared<LogoMonitor>("127.0.0.1", 1, request.map, request.interval,
                                         request.tsaps);
}

void BM_PaintConnectedView(benchmark::State& state) {
    QTemporaryDir folder;
    tarvik::SettingsStore settings(folder.filePath(QStringLiteral("settings.json")).toStdString());
    LogoMonitorController controller(settings, idleMonitor);
    LogoMonitorView view(controller);
    view.disclosure()->setChecked(true);
    view.resize(980, 720);
    view.show();
    QApplication::processEvents();

    // Fill every area the way a connected state does, through the same update path.
    LogoMonitor::State connected;
    connected.connected = true;
    for (const LogoArea& area : LogoMap::logo8().areas) {
        std::vector<int> values(static_cast<std::size_t>(area.count));
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = area.kind == LogoArea::Kind::Bits ? static_cast<int>(i % 2)
                                                          : static_cast<int>(i * 37);
        }
        connected.values[area.prefix] = values;
    }
    for (const LogoArea& area : LogoMap::logo8().areas) {
        if (tarvik::LogoAreaGrid* grid = view.grid(area.prefix)) {
            grid->setValues(connected.values[area.prefix]);
        }
    }
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintConnectedView)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tarvik::runQtBenchmarks(argc, argv);
}
