#pragma once

// The real window for the window benchmarks, in a scratch program folder with
// its settings beside it. Dialogs are the real ones: they show only when a
// handler asks, which a benchmark that measures success never makes them do.

#include "app/Init.h"
#include "app/Main.h"
#include "controls/PublishedProperties.h"
#include "platform/QtDesktopServices.h"
#include "platform/SettingsStore.h"
#include "support/HeadlessWebEngine.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace brindlex::bench {

struct BenchWindow {
    QTemporaryDir dir;
    QtDesktopServices desktop;
    VersionRecord record = VersionRecord::ofThisProgram();
    AppContext context;
    std::unique_ptr<TfrmBrindlex> window;

    // `prepare` runs after Init, before the window is built.
    explicit BenchWindow(const std::function<void(AppContext&)>& prepare = {})
    {
        SettingsStore store(dir.filePath(QStringLiteral("registry.ini")));
        context = Init({dir.filePath(QStringLiteral("brindlex")), &record, store}, publishedProperties());
        if (prepare)
            prepare(context);
        window = std::make_unique<TfrmBrindlex>(context, desktop);
    }
};

// main() of a window benchmark: an offscreen application, then the fixture
// (built after the application object and gone before it), then the runs.
template <typename Fixture>
int runWindowBenchmarks(int argc, char** argv, std::unique_ptr<Fixture>& fixture)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A preview's engine, once started, needs these as root.
    test::prepareHeadlessWebEngine();
    QApplication app(argc, argv);
    fixture = std::make_unique<Fixture>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture.reset();
    return 0;
}

} // namespace brindlex::bench
