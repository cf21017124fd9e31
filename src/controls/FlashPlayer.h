#pragma once

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

class QWebEngineView;

namespace brindlex {

class PreviewPage;

// The movie preview: Ruffle, the open-source Flash player, in a web view.
//
// The player's files are installed beside the program (ruffle/) and, with the
// page that hosts them and the one movie that `Movie` names, served through
// our own URL scheme; every other request of the view is refused, so a movie
// never reaches the network. The web engine starts only once the window has
// been painted, so it does not delay the window's first appearance, and the
// frame count comes from our own reader the moment `Movie` is set.
class FlashPlayer : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Movie READ movie WRITE setMovie)
    Q_PROPERTY(QString BGColor READ bgColor WRITE setBGColor)
    Q_PROPERTY(int BackgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(int TotalFrames READ totalFrames)

public:
    // The text that empties the preview.
    static const QString kNoMovie;

    // Call before the QApplication exists: registers the scheme the player is
    // served through and the GL context sharing the web engine needs.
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

    // Whether the player page has been loaded into the view.
    [[nodiscard]] bool isPlayerLoaded() const { return m_pageLoaded; }
    // What the player itself reports about the shown movie: "shown" (a player
    // element exists), "loaded" (its metadata arrived), "failed" (the player's
    // error screen is up) and Ruffle's "metadata" (numFrames, backgroundColor,
    // width, height, ...). Empty when the page is not loaded. The callback is
    // dropped if this widget goes first.
    void readPlayerState(std::function<void(const QVariantMap&)> done);
    // Runs a script in the player page (tests and benchmarks look inside with
    // it); `done` gets its result, or nothing when the page is not loaded.
    void runPlayerScript(const QString& script, std::function<void(const QVariant&)> done);

    // Loads the player page now rather than after the window's first paint.
    // Until the page is loaded the preview stays blank; it then shows the
    // current movie.
    void loadPlayer();

signals:
    // The page is loaded and the player's wasm is running.
    void playerLoaded();
    // The shown movie's first frame has been drawn.
    void movieLoaded();
    // The player put up its error screen for the shown movie.
    void movieFailed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PreviewPage;
    void pageLoadFinished(bool ok);
    void playerMessage(const QString& message);
    void showCurrentMovie();
    void loadPlayerInTurn();
    static void startNextPlayer();
    void finishStarting();

    QString m_movie;
    bool m_movieShown = false;    // m_movie is a path given to the player
    QString m_movieToken;         // the served name of the current load
    int m_totalFrames = 0;
    std::optional<quint32> m_forcedColour; // 0xRRGGBB
    QWebEngineView* m_view = nullptr;
    bool m_pageLoaded = false;
    bool m_waitingForPaint = false;
    bool m_queued = false;   // waits for another preview's page to start
    bool m_starting = false; // its page is loading and its player not yet running
    QPointer<QWidget> m_watchedWindow;
};

} // namespace brindlex
