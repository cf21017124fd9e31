#pragma once

// The real window for the window benchmarks, in a scratch program folder with
// its settings beside it. Dialogs are the real ones: they show only when a
// handler asks, which a benchmark that measures success never makes them do.

#include "app/Init.h"
#include "app/Main.h"
#include "controls/PublishedProperties.h"
#include "platform/QtDesktopServices.h"
#include "platform/SettingsStore.h"

#include <QTemporaryDir>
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

} // namespace brindlex::bench
