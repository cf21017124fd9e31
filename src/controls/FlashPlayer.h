#pragma once

#include "controls/PreviewEngine.h"
#include "platform/MessageLookup.h"
#include "moviefiles/RequestLog.h"

#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace brindlex {

class PreviewModule;

// The movie preview: Ruffle, the open-source Flash player, in a web view.
//
// The web engine lives in a module (brindlex-preview.so) that is loaded when
// a preview is first needed: the first time this widget is painted (its page
// is visited) or given a movie, whichever comes first. Until then it costs
// nothing, and the frame count comes from our own reader the moment `Movie`
// is set. When the module, the player's files or the engine fail, the
// preview says so in its area and the next movie tries again.
class FlashPlayer : public QWidget, private PreviewListener {
    Q_OBJECT
    Q_PROPERTY(QString Movie READ movie WRITE setMovie)
    Q_PROPERTY(QString BGColor READ bgColor WRITE setBGColor)
    Q_PROPERTY(int BackgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(int TotalFrames READ totalFrames)

public:
    // The text that empties the preview.
    static const QString kNoMovie;

    // Call before the QApplication exists: the web engine, loaded later from
    // its module, needs OpenGL contexts shared across the application when it
    // draws through OpenGL, and none of OpenGL loaded when it draws in
    // software (the X11 platform is told so until the first preview is made).
    static void prepareApplication();

    explicit FlashPlayer(QWidget* parent = nullptr);
    ~FlashPlayer() override;

    // Exactly the text that was set last.
    [[nodiscard]] QString movie() const { return m_movie; }
    // A path shows that file, read anew; "http://" (or nothing) empties the preview.
    void setMovie(const QString& movie);

    // One forced background colour, seen through two properties: BGColor as
    // "RRGGBB" text ("" for none: the movie's own colour shows), BackgroundColor
    // as 0xRRGGBB (-1 for none). It applies to the next movie loaded and to the
    // empty preview.
    [[nodiscard]] QString bgColor() const;
    void setBGColor(const QString& colour);
    [[nodiscard]] int backgroundColor() const;
    void setBackgroundColor(int colour);

    // The movie's frame count from its header (0 when there is none or the
    // file is not a movie), known as soon as `Movie` is set.
    [[nodiscard]] int totalFrames() const { return m_totalFrames; }

    // Texts of the messages the preview shows in its area (the window passes
    // the language manager's lookup; without one the keys show).
    void setMessageLookup(MessageLookup lookup);
    // The language changed: the preview's messages and the player's own
    // words (its error screen, its menus) follow. A movie the player refused
    // is shown again, so that its error screen is said anew.
    void wordsChanged();
    // The module to load the engine from and its player (tests); the
    // program's own by default.
    void setModule(PreviewModule& module);

    // Starts the engine now if it has not started: loads the module and the
    // player page. Until the page is loaded the preview stays blank; it then
    // shows the current movie.
    void loadPlayer();
    // Whether an engine view exists (it may still be loading).
    [[nodiscard]] bool isEngineStarted() const { return m_surface != nullptr; }
    // Whether the player page has been loaded into the view.
    [[nodiscard]] bool isPlayerLoaded() const { return m_surface && m_surface->isPageLoaded(); }
    // The message the preview shows in place of the player, or "" when none.
    [[nodiscard]] QString shownMessage() const;
    // The process that renders the player page (0 while there is none).
    [[nodiscard]] qint64 renderProcessId() const { return m_surface ? m_surface->renderProcessId() : 0; }

    // What the player itself reports about the shown movie: "shown" (a player
    // element exists), "loaded" (its metadata arrived), "failed" (the player's
    // error screen is up) and Ruffle's "metadata" (numFrames, backgroundColor,
    // width, height, ...). Empty when the page is not loaded. The callback is
    // dropped if this widget goes first.
    void readPlayerState(std::function<void(const QVariantMap&)> done);
    // Runs a script in the player page (tests and benchmarks look inside with
    // it); `done` gets its result, or nothing when the page is not loaded.
    void runPlayerScript(const QString& script, std::function<void(const QVariant&)> done);

    // The files the shown movie asked for while it played, with what became
    // of each; emptied when another movie is set.
    [[nodiscard]] const MovieFileRequestLog& fileRequests() const { return m_fileRequests; }

signals:
    // The page is loaded and the player's wasm is running.
    void playerLoaded();
    // The shown movie's first frame has been drawn.
    void movieLoaded();
    // The player put up its error screen for the shown movie.
    void movieFailed();
    // The preview shows a message in place of the player (see shownMessage()).
    void playerUnavailable();
    // fileRequests() changed: said at once when it is emptied, and at most a
    // few times a second while a movie asks, however fast it asks.
    void fileRequestsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void previewReady() override;
    void previewMovieLoaded() override;
    void previewMovieFailed() override;
    void previewStopped() override;
    void previewFileRequested(const QString& name, const MovieFileAnswer& answer) override;
    void showCurrentMovie();
    void showMessage(const QString& key, const QString& argument);
    // Tells the player page the language its own words are to be in.
    void tellPlayerLanguage();

    QString m_movie;
    bool m_movieShown = false; // m_movie is a path given to the player
    int m_totalFrames = 0;
    std::optional<quint32> m_forcedColour; // 0xRRGGBB
    PreviewModule* m_module = nullptr;
    std::unique_ptr<PreviewSurface> m_surface;
    MessageLookup m_lookup;
    QString m_messageKey; // shown in place of the player when not empty
    QString m_messageArgument;
    // The movie set is a pipe, a device or a folder: never opened, and said
    // so in place of the player until another movie is set.
    bool m_notAFile = false;
    bool m_startScheduled = false;
    bool m_waitingForModule = false;
    bool m_moduleLoaded = false; // its libraries, off the window's thread
    bool m_movieFailed = false; // the player's error screen is up
    MovieFileRequestLog m_fileRequests;
    QTimer m_fileRequestsTold; // gathers requests into one signal
};

} // namespace brindlex
