#pragma once

#include <QPluginLoader>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace brindlex {

class PreviewEngine;

// The preview's web engine module, loaded on first use and kept for the life
// of the program: a web engine cannot be unloaded once it has started. With
// it, the folder of the player's files that its pages load.
class PreviewModule {
public:
    PreviewModule(const QString& file, const QString& playerFolder);
    ~PreviewModule();
    PreviewModule(const PreviewModule&) = delete;
    PreviewModule& operator=(const PreviewModule&) = delete;

    // The program's own module and player: beside the program, else the installed ones.
    static PreviewModule& program();

    // Loads the module's libraries on a worker thread: the web engine's take
    // a tenth of a second of the window's thread to load. `done` runs on the
    // window's thread once engine() has nothing left to load but the module's
    // own object, unless `context` is gone by then; at once when nothing is
    // to be loaded (loaded before, or engine() would only say why not).
    void loadInBackground(QObject* context, std::function<void()> done);
    // The engine, loading the module on the first call; nullptr when the
    // module cannot be loaded (errorString() says why).
    [[nodiscard]] PreviewEngine* engine();
    [[nodiscard]] QString errorString() const { return m_error; }
    // The engine's helper program that was looked for and is missing, when
    // that is why the engine is not there (errorString() says it too).
    [[nodiscard]] QString missingHelper() const { return m_missingHelper; }
    [[nodiscard]] bool isLoaded() const { return m_engine != nullptr; }
    [[nodiscard]] QString fileName() const { return m_file; }
    [[nodiscard]] QString playerFolder() const { return m_playerFolder; }

private:
    struct Loading;
    // Why engine() would fail without loading anything, or nothing.
    [[nodiscard]] bool refusedBeforeLoading();

    QString m_file;
    QString m_playerFolder;
    QPluginLoader m_loader;
    PreviewEngine* m_engine = nullptr;
    bool m_tried = false;
    QString m_error;
    QString m_missingHelper;
    std::shared_ptr<Loading> m_loading;
};

} // namespace brindlex
