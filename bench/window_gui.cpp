// The language manager on the real window: translating it whole, and message lookups.

#include "BenchWindow.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

using namespace brindlex;

namespace {

// The language files are the shipped ones.
struct Fixture : bench::BenchWindow {
    // The setup points the language manager at the shipped folder, scans it for language files,
    // and then calls setAppReg with an empty string.
    Fixture()
        : BenchWindow([](AppContext& context) {
              context.lang->setLngPath(QStringLiteral(BRINDLEX_LANGUAGE_DIR "/"));
              context.lang->ScanLanguages();
              context.lang->setAppReg(QString());
          })
    {
    }
};

// Built after the application object and gone before it.
std::unique_ptr<Fixture> g_fixture;

// Valid only while runWindowBenchmarks holds a fixture in g_fixture.
Fixture& fixture()
{
    return *g_fixture;
}

// The file is chosen once before timing, so each iteration measures only ApplyLanguage over the
// whole window.
void BM_ApplyLanguageToWindow(benchmark::State& state, const char* file)
{
    Fixture& f = fixture();
    f.context.lang->setLngFile(QString::fromLatin1(file));
    for (auto _ : state)
        f.context.lang->ApplyLanguage(f.window.get());
}
// Registers one run per language file, labelled english and chinese.
BENCHMARK_CAPTURE(BM_ApplyLanguageToWindow, english, "Brindlex-eng.lng")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ApplyLanguageToWindow, chinese, "Brindlex-chs.lng")->Unit(benchmark::kMicrosecond);

void BM_LanguageChangeWithColumns(benchmark::State& state)
{
    Fixture& f = fixture();
    // Alternating choice 0 and choice 1 means no two consecutive calls ask for the same language.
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
    // Keeps the looked-up text from being discarded as unused.
    for (auto _ : state)
        benchmark::DoNotOptimize(f.context.lang->GetMessageText(QStringLiteral("NotFlashProjector")));
}
BENCHMARK(BM_GetMessageText)->Unit(benchmark::kMicrosecond);

} // namespace

// runWindowBenchmarks fills g_fixture, which must be built after the application object and gone
// before it.
int main(int argc, char** argv)
{
    return bench::runWindowBenchmarks(argc, argv, g_fixture);
}
