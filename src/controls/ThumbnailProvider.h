#pragma once

#include "controls/PreviewEngine.h"
#include "collection/ThumbnailCache.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <deque>
#include <memory>

namespace brindlex {

class PreviewModule;

// Small pictures of movies for the lists, made in the background: a picture
// the thumbnail cache holds for the movie as it is now is read from there,
// any other is drawn by the preview's engine, one movie at a time, and kept
// in the cache for the next time (and for file managers). A movie that cannot
// be drawn shows a placeholder and is noted in the cache so that it is not
// tried again until it changes. Files are looked at off the window's thread;
// the engine starts only when a picture has to be drawn.
class ThumbnailProvider : public QObject {
    Q_OBJECT

public:
    // The size of a list's pictures.
    static constexpr QSize kIconSize{32, 24};
    // Pictures are drawn at the cache's normal size, large ones at its large size.
    static constexpr int kDrawSize = ThumbnailCache::kNormalSize;
    static constexpr int kLargeSize = ThumbnailCache::kLargeSize;

    ThumbnailProvider(ThumbnailCache cache, PreviewModule& module, QObject* parent = nullptr);
    ~ThumbnailProvider() override;

    // The list picture of the movie at `path`: the movie's, the placeholder,
    // or a blank one while it is being made (then pictureReady follows).
    [[nodiscard]] QImage icon(const QString& path);

    // The large picture of the movie at `path`, from the cache or drawn
    // (before the list's pictures still waiting) and kept there; largeReady
    // follows, unless the pictures are switched off first.
    void requestLarge(const QString& path);

    // Off: nothing new is looked at or drawn, and the waiting work is dropped.
    void setEnabled(bool on);
    [[nodiscard]] bool isEnabled() const { return m_enabled; }

    // Movies asked for and not yet done.
    [[nodiscard]] int pendingCount() const;

signals:
    // A picture asked for is there (or the placeholder stands for it).
    void pictureReady(const QString& path);
    // Nothing is waiting any more.
    void idle();
    // The large picture asked for; null when the movie has none.
    void largeReady(const QString& path, const QImage& picture);

private:
    struct Found;
    static Found lookUp(const ThumbnailCache& cache, const QString& path, int size, bool canDraw);
    void largeLookedUp(const Found& found);
    void pump();
    void lookedUp(const Found& found);
    void drawn(const QString& path, ThumbnailOutcome outcome, const QImage& picture);
    void settle(const QString& path, const QImage& icon);
    // The engine's renderer; nullptr when there is none, or while the
    // module's libraries still load off the window's thread
    // (m_waitingForModule), after which the waiting work goes on.
    [[nodiscard]] ThumbnailRenderer* renderer();
    void checkIdle();

    ThumbnailCache m_cache;
    PreviewModule& m_module;
    bool m_enabled = true;
    bool m_engineStopped = false;
    bool m_waitingForModule = false;
    bool m_moduleLoaded = false;
    bool m_askingModule = false;
    // Large pictures to draw once the module is loaded.
    QList<std::shared_ptr<Found>> m_largeWaiting;
    QImage m_blank;
    QImage m_placeholder;
    // Pictures made, by path, a few thousand at most.
    QCache<QString, QImage> m_icons;
    // Asked for, newest first: the rows on screen now go before those scrolled past.
    std::deque<QString> m_wanted;
    QHash<QString, bool> m_busy; // looked up or drawn now
    int m_lookups = 0;
    std::deque<std::shared_ptr<Found>> m_toDraw;
    int m_drawing = 0; // movies handed to the engine and not yet back
    std::unique_ptr<ThumbnailRenderer> m_renderer;
    QThreadPool m_pool; // lookups: dropped when the list no longer wants them
    // Writes what the engine drew: waited for, never dropped, since drawing
    // it again costs the engine seconds.
    QThreadPool m_keeping;
    // Tells work that finishes after the list was switched off apart.
    int m_generation = 0;
};

} // namespace brindlex
