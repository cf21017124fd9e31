// Player bundles given to open: any bytes as a .ruf. Opening must refuse or
// give a movie inside the bundle's content/, and never write anything outside
// its own scratch folder, which is gone once the bundle is let go.

#include "package/PlayerBundleOpen.h"
#include "platform/AppError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir input;
    static QTemporaryDir scratch;
    static const bool pointed = qputenv("TMPDIR", scratch.path().toUtf8());
    (void)pointed;
    const QString path = input.filePath(QStringLiteral("input.ruf"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        const brindlex::OpenedPlayerBundle opened = brindlex::openPlayerBundle(path, 1 << 20);
        if (!opened.movie.startsWith(opened.content + QLatin1Char('/')) || !opened.scratch)
            __builtin_trap();
    } catch (const brindlex::AppError&) {
    }
    if (entriesOf(input.path()) != QStringList{QStringLiteral("input.ruf")} || !entriesOf(scratch.path()).isEmpty())
        __builtin_trap();
    return 0;
}
