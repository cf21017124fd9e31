#pragma once

// The web engine profile that every preview of the program shares (the
// engine's processes are large), with the scheme that serves the player
// page, the player and the one movie each preview was last given.

#include <QHash>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

namespace brindlex {

// brindlex-preview://player/ serves:
//   preview.html, preview.js   the page around the player (built into the module)
//   ruffle/<file>              the player, from the folder the program names
//   movie/<token>              the file one preview's current `Movie` names
inline const QByteArray kPreviewScheme = QByteArrayLiteral("brindlex-preview");
inline const QString kPreviewHost = QStringLiteral("player");

// Registers the scheme with the engine; must run before its first profile exists.
void registerPreviewScheme();

class PreviewSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void setPlayerFolder(const QString& folder) { m_playerFolder = folder; }
    // Each load of a movie gets its own unguessable name, so a page can only
    // ever reach the file its preview was last given.
    [[nodiscard]] QString serveMovie(const QString& path);
    void forgetMovie(const QString& token) { m_movies.remove(token); }

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QString m_playerFolder;
    QHash<QString, QString> m_movies;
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
