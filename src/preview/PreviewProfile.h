#pragma once

// The web engine profile that every preview of the program shares (the
// engine's processes are large), with the scheme that serves the player
// page, the player, the movie each preview was last given and the files
// that movie asks for.

#include "moviefiles/Rules.h"

#include <QHash>
#include <memory>
#include <QString>
#include <QWebEngineUrlSchemeHandler>
#include <functional>

class QWebEngineProfile;

namespace brindlex {

// brindlex-preview://player/ serves:
//   preview.html, preview.js   the page around the player (built into the module)
//   ruffle/<file>              the player, from the folder the program names
//   movie/<token>/<name>       the file one preview's current `Movie` names,
//                              under its own name, so that the folder is the
//                              movie's own address for the names it asks for
//   movie/<token>/<relative>   a file the movie asks for, by the movie file rules
//   movie/<token>/?ask=<url>   any other address the movie asks for: a site
//                              mirror's file, or refused
// Nothing else is answered; nothing goes to the network.
inline const QByteArray kPreviewScheme = QByteArrayLiteral("brindlex-preview");
inline const QString kPreviewHost = QStringLiteral("player");

// Registers the scheme with the engine; must run before its first profile exists.
void registerPreviewScheme();

class PreviewSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void setPlayerFolder(const QString& folder) { m_playerFolder = folder; }
    // Hears each file the movie asks for (not the movie itself), with what
    // became of it: the name as the movie asked.
    using RequestHeard = std::function<void(const QString& name, const MovieFileAnswer& answer)>;
    // Each load of a movie gets its own unguessable name, so a page can only
    // ever reach the file its preview was last given and that file's own
    // files. Returns the movie's address (its folder is the movie's base).
    [[nodiscard]] QString serveMovie(const QString& path, RequestHeard heard, QString* token);
    void forgetMovie(const QString& token) { m_movies.remove(token); }

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    struct Served {
        QString path;
        QByteArray name; // the file name, as the address spells it
        RequestHeard heard;
        // The movie's folder held open from the load on: every file it asks
        // for is answered beneath it.
        std::shared_ptr<const MovieFileRules> rules;
    };
    void answerMovieRequest(QWebEngineUrlRequestJob* job, const Served& movie, const QString& name,
                            MovieFileAnswer answer);

    QString m_playerFolder;
    QHash<QString, Served> m_movies;
};

// The shared profile, made for the first preview and dropped after the last
// one, so that it never outlives the application.
class PreviewProfile {
public:
    static QWebEngineProfile* acquire(const QString& playerFolder);
    static void release();
    // The current profile's handler; nullptr when no preview exists.
    static PreviewSchemeHandler* handler();
};

} // namespace brindlex
