#include "preview/PreviewProfile.h"

#include "platform/FileSystemName.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace brindlex {

namespace {

QByteArray mimeTypeOf(const QString& name)
{
    if (name.endsWith(QLatin1String(".html")))
        return "text/html";
    if (name.endsWith(QLatin1String(".js")))
        return "text/javascript";
    if (name.endsWith(QLatin1String(".wasm")))
        return "application/wasm";
    return "application/octet-stream";
}

// A movie from a browser's cache is untrusted code: the view may load nothing
// but what the scheme serves.
class OwnFilesOnly : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        if (url.scheme().toLatin1() != kPreviewScheme || url.host() != kPreviewHost)
            info.block(true);
    }
};

struct SharedProfile {
    QWebEngineProfile* profile = nullptr;
    PreviewSchemeHandler* handler = nullptr;
    int users = 0;
};

SharedProfile& shared()
{
    static SharedProfile profile;
    return profile;
}

} // namespace

void registerPreviewScheme()
{
    QWebEngineUrlScheme scheme(kPreviewScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    // Secure, so that the player runs in a secure context; CORS-enabled, so
    // that the page may read its own files with XMLHttpRequest.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QString PreviewSchemeHandler::serveMovie(const QString& path)
{
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_movies.insert(token, path);
    return token;
}

void PreviewSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != "GET" || url.host() != kPreviewHost) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString path = url.path();
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
    QString file;
    bool userFile = false; // a movie: any name the file system holds
    QByteArray type;
    if (path == QLatin1String("/preview.html") || path == QLatin1String("/preview.js")) {
        file = QStringLiteral(":/player") + path;
        type = mimeTypeOf(path);
    } else if (path.startsWith(QLatin1String("/ruffle/"))) {
        const QString name = path.mid(8);
        if (plainName.match(name).hasMatch() && !m_playerFolder.isEmpty()) {
            file = m_playerFolder + QLatin1Char('/') + name;
            type = mimeTypeOf(name);
        }
    } else if (path.startsWith(QLatin1String("/movie/"))) {
        file = m_movies.value(path.mid(7));
        userFile = true;
        type = "application/x-shockwave-flash";
    }
    if (file.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // Read at the moment of the request: a movie patched since the last
    // load is shown as it is now.
    QFile source(userFile ? QString() : file);
    if (!(userFile ? openForReading(source, file) : source.open(QIODevice::ReadOnly))) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* body = new QBuffer(job);
    body->setData(source.readAll());
    job->reply(type, body);
}

QWebEngineProfile* PreviewProfile::acquire(const QString& playerFolder)
{
    SharedProfile& e = shared();
    if (e.users++ == 0) {
        e.profile = new QWebEngineProfile(); // no storage name: nothing is written to disk
        e.profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        e.profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        e.profile->setSpellCheckEnabled(false);
        e.handler = new PreviewSchemeHandler(e.profile);
        e.profile->installUrlSchemeHandler(kPreviewScheme, e.handler);
        e.profile->setUrlRequestInterceptor(new OwnFilesOnly(e.profile));
        QWebEngineSettings* settings = e.profile->settings();
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    }
    e.handler->setPlayerFolder(playerFolder);
    return e.profile;
}

void PreviewProfile::release()
{
    SharedProfile& e = shared();
    if (--e.users == 0) {
        delete e.profile;
        e.profile = nullptr;
        e.handler = nullptr;
    }
}

PreviewSchemeHandler* PreviewProfile::handler()
{
    return shared().handler;
}

} // namespace brindlex
