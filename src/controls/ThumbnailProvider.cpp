/*
 * Turns movie files into list icons and larger previews. icon() answers from an in-memory cache,
 * or returns a blank and queues the path newest first. pump() then runs at most two lookups on a
 * thread pool, each reading the file's stamp and the on-disk cache. Movies that still need a
 * picture go to a renderer, made once the preview module has loaded in the background. Results
 * return to the window's thread, where settle() stores the icon and emits pictureReady, and idle
 * once nothing is left. A generation counter, raised on disabling or destruction, makes late
 * results be ignored, and a one-thread pool writes pictures and failure notes.
 */
#include "controls/ThumbnailProvider.h"

#include "controls/PreviewModule.h"
#include "controls/ThumbnailStore.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "platform/FileUrls.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <utility>

namespace brindlex {

namespace {

// Rows asked for beyond these are dropped; they are asked again when painted.
constexpr std::size_t kMostWanted = 1000;
// Also the most lookups pump() keeps in flight at once.
constexpr int kLookupThreads = 2;
// About 2,000 list pictures.
constexpr int kIconCacheBytes = 16 * 1024 * 1024;

// Fully transparent at the list's icon size: the base of every icon, and what icon() shows while a
// picture is pending.
QImage blankIcon()
{
    QImage image(ThumbnailProvider::kIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A plain framed box: this movie has no picture.
QImage placeholderIcon()
{
    QImage image = blankIcon();
    QPainter painter(&image);
    // A one-pixel pen's drawRect reaches one pixel past the right and bottom edges, so those
    // insets are one larger to keep the margins even.
    const QRect box = image.rect().adjusted(6, 3, -7, -4);
    painter.fillRect(box, QColor(0xEE, 0xEE, 0xEE));
    painter.setPen(QColor(0xAA, 0xAA, 0xAA));
    painter.drawRect(box);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.bottomLeft(), box.topRight());
    return image;
}

// The picture made to fit a list's row, centred on a clear field, in a faint
// frame: a white stage on a white list is still seen to be a picture.
QImage fitIcon(const QImage& picture)
{
    // Keeps the picture's shape: a wide picture fills the width and leaves clear bands above and
    // below.
    const QImage scaled = picture.scaled(ThumbnailProvider::kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage icon = blankIcon();
    QPainter painter(&icon);
    // Integer halving puts any odd leftover pixel on the right or bottom.
    const QRect at((icon.width() - scaled.width()) / 2, (icon.height() - scaled.height()) / 2, scaled.width(),
                   scaled.height());
    painter.drawImage(at.topLeft(), scaled);
    painter.setPen(QColor(0, 0, 0, 64));
    // Shrunk by one so the frame lies on the picture's own last row and column rather than beyond
    // them.
    painter.drawRect(at.adjusted(0, 0, -1, -1));
    return icon;
}

} // namespace

// What a look at a movie's file and the cache found.
struct ThumbnailProvider::Found {
    // Picture carries a stored icon, NoPicture gets the placeholder, and Draw must still be
    // rendered.
    enum Kind { Picture, NoPicture, Draw } kind = NoPicture;
    QString path;
    int generation = 0;
    QImage icon;         // Picture
    ThumbnailKey key;    // Draw: what the picture is kept under
    ThumbnailRequest request;
    bool noteFailure = false; // NoPicture: the movie is broken (not a pipe, not gone)
};

// Looks at the movie's file and the cache for a picture of at most `size`
// pixels; off the window's thread.
ThumbnailProvider::Found ThumbnailProvider::lookUp(const ThumbnailCache& cache, const QString& path, int size,
                                                   bool canDraw)
{
    Found found;
    found.path = path;
    // Only a regular file, opened without blocking: a pipe or a device would hold the reader.
    QFile file;
    const std::optional<FileStamp> stamp = openForReading(file, path) ? fileStamp(file) : std::nullopt;
    // With no stamp (missing, unreadable or not a regular file) the movie gets the placeholder and
    // nothing is noted on disk.
    if (!stamp)
        return found;
    // The modification time is part of the key, so a changed file misses the picture of its old
    // version.
    const ThumbnailKey key{fileUri(path), modificationSeconds(*stamp)};
    const QImage cached = readPicture(cache, key, size);
    if (!cached.isNull()) {
        found.kind = Found::Picture;
        found.icon = cached;
    } else if (!hasFailureNote(cache, key)) {
        try {
            const MovieProperties movie = ReadMovieHeader(file, path, [](const QString& k) { return k; });
            if (tooLargeToDraw(movie)) {
                found.noteFailure = true;
                keepFailureNote(cache, key);
                return found;
            }
            const PictureShape shape = pictureShape(movie, size);
            // Once the engine has stopped, a drawable movie gets the placeholder but no failure
            // note, since the movie is not at fault.
            found.kind = canDraw ? Found::Draw : Found::NoPicture;
            found.key = key;
            found.request = {path, shape.width, shape.height, shape.colour};
        } catch (const AppError&) {
            found.noteFailure = true;
            keepFailureNote(cache, key);
        }
    }
    return found;
}

ThumbnailProvider::ThumbnailProvider(ThumbnailCache cache, PreviewModule& module, QObject* parent)
    : QObject(parent), m_cache(std::move(cache)), m_module(module), m_blank(blankIcon()),
      m_placeholder(placeholderIcon())
{
    // Costs are byte sizes, as settle() inserts them; past the limit the least recently used icons
    // are dropped.
    m_icons.setMaxCost(kIconCacheBytes);
    m_pool.setMaxThreadCount(kLookupThreads);
    // One thread, so writes to the disk cache happen one after another.
    m_keeping.setMaxThreadCount(1);
}

ThumbnailProvider::~ThumbnailProvider()
{
    // Raised first so results still on their way are ignored; queued lookups are dropped, running
    // ones and pending writes awaited, and the renderer released last.
    ++m_generation;
    m_pool.clear();
    m_pool.waitForDone();
    m_keeping.waitForDone();
    m_renderer.reset();
}

QImage ThumbnailProvider::icon(const QString& path)
{
    if (const QImage* known = m_icons.object(path))
        return *known;
    if (!m_enabled || path.isEmpty())
        return m_blank;
    // A path already being looked up or drawn is not queued twice; otherwise it moves to the
    // front, so the rows painted last go first, and the oldest beyond kMostWanted fall off.
    if (!m_busy.contains(path)) {
        auto at = std::find(m_wanted.begin(), m_wanted.end(), path);
        if (at != m_wanted.end())
            m_wanted.erase(at);
        m_wanted.push_front(path);
        if (m_wanted.size() > kMostWanted)
            m_wanted.pop_back();
        // Queued rather than called, so the lookups start after the current paint.
        QMetaObject::invokeMethod(this, &ThumbnailProvider::pump, Qt::QueuedConnection);
    }
    return m_blank;
}

void ThumbnailProvider::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    // Turning on needs nothing more: rows are queued again as icon() is asked.
    if (on)
        return;
    // Late lookups and draws are ignored by generation, so their counts are reset here instead of
    // when they return; icons already made stay cached.
    ++m_generation;
    m_wanted.clear();
    m_toDraw.clear();
    m_largeWaiting.clear();
    m_busy.clear();
    m_lookups = 0;
    m_drawing = 0;
    m_pool.clear();
    if (m_renderer)
        m_renderer->dropWaiting();
}

int ThumbnailProvider::pendingCount() const
{
    return int(m_wanted.size() + m_busy.size());
}

void ThumbnailProvider::pump()
{
    if (!m_enabled)
        return;
    while (m_lookups < kLookupThreads && !m_wanted.empty()) {
        const QString path = m_wanted.front();
        m_wanted.pop_front();
        // The path may have been settled or started since it was queued.
        if (m_icons.contains(path) || m_busy.contains(path))
            continue;
        m_busy.insert(path, true);
        ++m_lookups;
        // Copies by value, so the worker touches no member of the provider.
        const ThumbnailCache cache = m_cache;
        const int generation = m_generation;
        const bool canDraw = !m_engineStopped;
        QPointer<ThumbnailProvider> self(this);
        m_pool.start([self, cache, path, generation, canDraw] {
            Found found = lookUp(cache, path, kDrawSize, canDraw);
            found.generation = generation;
            if (found.kind == Found::Picture)
                found.icon = fitIcon(found.icon);
            QMetaObject::invokeMethod(
                qApp, [self, found] {
                    if (self)
                        self->lookedUp(found);
                },
                Qt::QueuedConnection);
        });
    }
    // The engine draws as many as it draws at once; the rest wait here, where
    // the newest rows go first.
    while (!m_toDraw.empty()) {
        ThumbnailRenderer* engine = renderer();
        // While the module loads, its callback calls pump() again; with no engine at all, every
        // queued movie gets the placeholder.
        if (m_waitingForModule || (engine && m_drawing >= engine->atOnce()))
            break;
        if (!engine) {
            while (!m_toDraw.empty()) {
                const QString path = m_toDraw.front()->path;
                m_toDraw.pop_front();
                settle(path, m_placeholder);
            }
            return;
        }
        std::shared_ptr<Found> next = m_toDraw.front();
        m_toDraw.pop_front();
        ++m_drawing;
        const int generation = m_generation;
        engine->draw(next->request, [this, next, generation](ThumbnailOutcome outcome, const QImage& picture) {
            // Drawing count was reset when disabled, so only current draws lower it.
            if (generation != m_generation)
                return;
            --m_drawing;
            // A failed movie is noted on disk so it is never drawn again; any other outcome stops
            // the engine for good.
            if (outcome == ThumbnailOutcome::Drawn || outcome == ThumbnailOutcome::MovieFailed) {
                // Kept off the window's thread: coding a PNG and a disk's slowness are not the list's.
                const ThumbnailCache cache = m_cache;
                const ThumbnailKey key = next->key;
                m_keeping.start([cache, key, picture, outcome] {
                    if (outcome == ThumbnailOutcome::Drawn)
                        keepPicture(cache, key, picture, kDrawSize);
                    else
                        keepFailureNote(cache, key);
                });
            } else {
                m_engineStopped = true;
            }
            drawn(next->path, outcome, picture);
        });
    }
}

void ThumbnailProvider::requestLarge(const QString& path)
{
    // Skips the row queue and the busy set: a large request is answered only through largeReady.
    if (!m_enabled || path.isEmpty())
        return;
    const ThumbnailCache cache = m_cache;
    const int generation = m_generation;
    const bool canDraw = !m_engineStopped;
    QPointer<ThumbnailProvider> self(this);
    m_pool.start([self, cache, path, generation, canDraw] {
        const Found found = lookUp(cache, path, kLargeSize, canDraw);
        QMetaObject::invokeMethod(
            qApp, [self, found, generation] {
                if (self && generation == self->m_generation)
                    self->largeLookedUp(found);
            },
            Qt::QueuedConnection);
    });
}

void ThumbnailProvider::largeLookedUp(const Found& found)
{
    if (found.kind != Found::Draw) {
        // An empty image means there is no large picture.
        emit largeReady(found.path, found.kind == Found::Picture ? found.icon : QImage());
        return;
    }
    ThumbnailRenderer* engine = renderer();
    // Kept until the module has loaded; its callback replays these.
    if (m_waitingForModule) {
        m_largeWaiting.append(std::make_shared<Found>(found));
        return;
    }
    if (!engine) {
        emit largeReady(found.path, {});
        return;
    }
    // Beside the list's own: the renderer starts it as soon as a movie ends.
    const int generation = m_generation;
    engine->draw(found.request, [this, found, generation](ThumbnailOutcome outcome, const QImage& picture) {
        if (generation != m_generation)
            return;
        // Only a drawn picture is kept; a large movie failure is not noted on disk.
        if (outcome == ThumbnailOutcome::Drawn) {
            const ThumbnailCache cache = m_cache;
            const ThumbnailKey key = found.key;
            m_keeping.start([cache, key, picture] { keepPicture(cache, key, picture, kLargeSize); });
        } else if (outcome == ThumbnailOutcome::EngineStopped) {
            m_engineStopped = true;
        }
        emit largeReady(found.path, outcome == ThumbnailOutcome::Drawn ? picture : QImage());
    });
}

void ThumbnailProvider::lookedUp(const Found& found)
{
    // Its count was already reset by setEnabled, so it is not lowered here.
    if (found.generation != m_generation)
        return;
    --m_lookups;
    if (found.kind == Found::Draw) {
        m_toDraw.push_back(std::make_shared<Found>(found));
    } else {
        settle(found.path, found.kind == Found::Picture ? found.icon : m_placeholder);
    }
    pump();
}

void ThumbnailProvider::drawn(const QString& path, ThumbnailOutcome outcome, const QImage& picture)
{
    // An undrawn movie gets the placeholder and is not asked again while its icon stays cached.
    settle(path, outcome == ThumbnailOutcome::Drawn ? fitIcon(picture) : m_placeholder);
    pump();
}

void ThumbnailProvider::settle(const QString& path, const QImage& icon)
{
    m_busy.remove(path);
    // The cache owns the copy and charges its size in bytes.
    m_icons.insert(path, new QImage(icon), int(icon.sizeInBytes()));
    emit pictureReady(path);
    checkIdle();
}

void ThumbnailProvider::checkIdle()
{
    if (m_busy.isEmpty() && m_wanted.empty() && m_toDraw.empty() && m_drawing == 0 && m_lookups == 0)
        emit idle();
}

ThumbnailRenderer* ThumbnailProvider::renderer()
{
    // Returns what exists, possibly nullptr, once the renderer is made, the engine has stopped, or
    // the module is still loading.
    if (m_renderer || m_engineStopped || m_waitingForModule)
        return m_renderer.get();
    if (!m_moduleLoaded) {
        m_waitingForModule = true;
        // Set while loadInBackground runs: if the callback fires inside it (loaded before, or
        // refused), this caller goes on to engine() itself; fired later, the callback replays
        // large requests and pumps.
        m_askingModule = true;
        m_module.loadInBackground(this, [this] {
            m_waitingForModule = false;
            m_moduleLoaded = true;
            // Told at once (loaded before): the caller goes on by itself.
            if (m_askingModule)
                return;
            for (const std::shared_ptr<Found>& large : std::exchange(m_largeWaiting, {}))
                largeLookedUp(*large);
            pump();
        });
        m_askingModule = false;
        // Still loading: callers wait for the callback.
        if (m_waitingForModule)
            return nullptr;
    }
    PreviewEngine* engine = m_module.engine();
    if (!engine) {
        // Failure is final: every later draw becomes a placeholder.
        m_engineStopped = true;
        return nullptr;
    }
    m_renderer = engine->createThumbnailRenderer(m_module.playerFolder());
    return m_renderer.get();
}

} // namespace brindlex
