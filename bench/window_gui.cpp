// The language manager on the real window: translating it whole, and message lookups.

#include "app/Init.h"
#include "app/Main.h"
#include "controls/PublishedProperties.h"
#include "platform/SettingsStore.h"
#include "platform/QtDesktopServices.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace brindlex;

namespace {

struct Fixture {
    QTemporaryDir dir;
    QtDesktopServices desktop; // shows nothing unless a handler asks
    VersionRecord record = VersionRecord::ofThisProgram();
    AppContext context;
    std::unique_ptr<TfrmBrindlex> window;

    Fixture()
    {
        // The program's folder is a scratch one; the language files are the shipped ones.
        SettingsStore store(dir.filePath("registry.ini"));
        context = Init({dir.filePath("brindlex"), &record, store}, publishedProperties());
        context.lang->setLngPath(QStringLiteral(BRINDLEX_LANGUAGE_DIR "/"));
        context.lang->ScanLanguages();
        context.lang->setAppReg(QString());
        window = std::make_unique<TfrmBrindlex>(context, desktop);
    }
};

// Built after the application object and gone before it.
std::unique_ptr<Fixture> g_fixture;

Fixture& fixture()
{
    return *g_fixture;
}

void BM_ApplyLanguageToWindow(benchmark::State& state, const char* file)
{
    Fixture& f = fixture();
    f.context.lang->setLngFile(QString::fromLatin1(file));
    for (auto _ : state)
        f.context.lang->ApplyLanguage(f.window.get());
}
BENCHMARK_CAPTURE(BM_ApplyLanguageToWindow, english, "Brindlex-eng.lng")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ApplyLanguageToWindow, chinese, "Brindlex-chs.lng")->Unit(benchmark::kMicrosecond);

void BM_LanguageChangeWithColumns(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        f.window->cbLanguageChange(0);
        f.window->cbLanguageChange(1);
    }
}
BENCHMARK(BM_LanguageChangeWithColumns)->Unit(benchmark::kMicrosecond);

void BM_GetMessageText(benchmark::State& state)
{
    Fixture& f = fixture();
    f.context.lang->setLngFile(QStringLiteral("Brindlex-eng.lng"));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.context.lang->GetMessageText(QStringLiteral("NotFlashProjector")));
}
BENCHMARK(BM_GetMessageText)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_fixture = std::make_unique<Fixture>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
