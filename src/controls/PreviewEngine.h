#pragma once

// The seam between the preview widget (FlashPlayer) and the web engine that
// plays movies in it. The engine lives in a module loaded at run time
// (brindlex-preview.so), so that the program neither links nor starts it
// until a preview is needed; nothing here includes a web engine header.

#include "moviefiles/Rules.h"

#include <QString>
#include <QVariant>
#include <QtPlugin>
#include <functional>
#include <memory>

class QImage;
class QWidget;

namespace brindlex {

// What one preview hears from its player page.
class PreviewListener {
public:
    // The page is loaded and the player's wasm is running.
    virtual void previewReady() = 0;
    // The current movie's first frame has been drawn.
    virtual void previewMovieLoaded() = 0;
    // The player put up its error screen for the current movie.
    virtual void previewMovieFailed() = 0;
    // The current movie asked for a file (`name` as it asked), with what
    // became of it. A loader may ask without end: this must stay cheap.
    virtual void previewFileRequested(const QString& name, const MovieFileAnswer& answer) = 0;
    // The page could not be loaded or its render process ended: this view
    // will show nothing more.
    virtual void previewStopped() = 0;

protected:
    ~PreviewListener() = default;
};

// One web view holding the player page.
class PreviewSurface {
public:
    virtual ~PreviewSurface() = default;

    // The view, a child of the parent it was made for.
    [[nodiscard]] virtual QWidget* widget() = 0;
    // Shows the file at `path`, read anew, on `colour` ("#RRGGBB") when one
    // is forced, else on the movie's own colour. Before the page is loaded,
    // it is shown once the page is there.
    virtual void showMovie(const QString& path, const QString& colour) = 0;
    // Shows no movie, on `colour` ("#RRGGBB") or on nothing.
    virtual void clear(const QString& colour) = 0;
    [[nodiscard]] virtual bool isPageLoaded() const = 0;
    // Runs a script in the page; `done` gets its result, or nothing when the
    // page is not loaded. Dropped if the surface goes first.
    virtual void runScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
    // The process that renders the page (0 while there is none).
    [[nodiscard]] virtual qint64 renderProcessId() const = 0;
};

// One movie to draw a picture of.
struct ThumbnailRequest {
    QString path;
    int width = 0;   // the picture's size in pixels, in the stage's proportions
    int height = 0;
    QString colour;  // "#RRGGBB", the movie's own; empty when it names none
};

// How a picture came out.
enum class ThumbnailOutcome {
    Drawn,
    MovieFailed, // the player refused the movie, or it drew nothing in time
    EngineStopped, // the engine could not start or ended: no movie's fault
};

// Draws pictures of movies, several at a time, on a page of its own with the
// sound off and no network. A movie gets a limited time; one that takes
// longer fails and the next one starts.
class ThumbnailRenderer {
public:
    virtual ~ThumbnailRenderer() = default;

    using Done = std::function<void(ThumbnailOutcome, const QImage&)>;
    // Queues a request; `done` runs on this thread once it is drawn or has
    // failed. Requests are drawn in the order given.
    virtual void draw(const ThumbnailRequest& request, Done done) = 0;
    // Drops the requests not yet started (their `done` never runs).
    virtual void dropWaiting() = 0;
    [[nodiscard]] virtual int waiting() const = 0;
    // How many movies it draws at once: a caller that orders its own queue
    // hands over no more than that.
    [[nodiscard]] virtual int atOnce() const = 0;
    // The longest a movie is given, in milliseconds.
    virtual void setTimeLimit(int milliseconds) = 0;
};

// The module's entry point.
class PreviewEngine {
public:
    virtual ~PreviewEngine() = default;

    // A view in `parent` that loads the player page, with the player's files
    // from `playerFolder`. Pages of several previews start one at a time.
    [[nodiscard]] virtual std::unique_ptr<PreviewSurface> createSurface(QWidget* parent, const QString& playerFolder,
                                                                        PreviewListener& listener) = 0;

    // For views that draw through OpenGL (a renderer the user chose): makes
    // the window `host` lives in OpenGL-drawn from its first show. A window
    // drawn otherwise is destroyed and made again the moment such a view joins
    // it: it flickers and, under a window manager, moves.
    virtual void prepareOpenGLWindow(QWidget* host) = 0;

    // A renderer of pictures with the player's files from `playerFolder`.
    [[nodiscard]] virtual std::unique_ptr<ThumbnailRenderer> createThumbnailRenderer(const QString& playerFolder) = 0;
};

} // namespace brindlex

#define BrindlexPreviewEngine_iid "org.brindlex.PreviewEngine/4"
Q_DECLARE_INTERFACE(brindlex::PreviewEngine, BrindlexPreviewEngine_iid)
