/*
 * Builds the one web engine profile that all previews share, and the scheme handler behind it.
 * acquire makes the profile, handler and interceptor on its first call and counts its callers;
 * release deletes the profile, and the objects it parents, when that count returns to zero.
 * serveMovie registers a movie under a fresh token. requestStarted routes each request by its
 * path: the built-in page, the player's folder, or a token's movie and the files that movie asks
 * for, which go through the movie's rules and then answerMovieRequest.
 */
#include "preview/PreviewProfile.h"

#include "platform/FileSystemName.h"
#include "preview/FileReply.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrlQuery>
#include <QUuid>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace brindlex {

namespace {

// A movie from a browser's cache is untrusted code: the view may load nothing
// but what the scheme serves.
class OwnFilesOnly : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        // The scheme is compared as bytes and the host exactly, so a request to any other scheme
        // or host is blocked before it is made.
        if (url.scheme().toLatin1() != kPreviewScheme || url.host() != kPreviewHost)
            info.block(true);
    }
};

struct SharedProfile {
    QWebEngineProfile* profile = nullptr;
    PreviewSchemeHandler* handler = nullptr;
    // Counts acquire calls not yet released; the profile exists only while this is above zero.
    int users = 0;
};

SharedProfile& shared()
{
    static SharedProfile profile;
    return profile;
}

// A name the movie asked for, unescaped to be read, unless that would show
// something other than text (a NUL, bytes that are not UTF-8).
QString shownName(const QByteArray& escaped)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(escaped);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString name = utf8(bytes);
    // A name that is not valid UTF-8, or that decodes to a control character, is shown still
    // escaped: "a%00b" stays "a%00b" rather than carrying a NUL.
    if (utf8.hasError() || std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return QString::fromLatin1(escaped);
    return name;
}

} // namespace

void registerPreviewScheme()
{
    QWebEngineUrlScheme scheme(kPreviewScheme);
    // Host syntax gives addresses the host "player", which both the interceptor and requestStarted
    // check.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    // Secure, so that the player runs in a secure context; CORS-enabled, so
    // that the page may read its own files with XMLHttpRequest.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QString PreviewSchemeHandler::serveMovie(const QString& path, RequestHeard heard, QString* token)
{
    *token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray bytes = encodeFileName(path);
    const QByteArray name = bytes.mid(bytes.lastIndexOf('/') + 1).toPercentEncoding();
    // The rules are made once, at load, and shared, so every later request for this token resolves
    // against the same opened folder.
    m_movies.insert(*token, {path, name, std::move(heard), std::make_shared<const MovieFileRules>(path)});
    return QStringLiteral("brindlex-preview://player/movie/%1/%2").arg(*token, QString::fromLatin1(name));
}

void PreviewSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    // Anything but a GET, or any other host, is denied before the path is looked at.
    if (job->requestMethod() != "GET" || url.host() != kPreviewHost) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString path = url.path();
    if (path == QLatin1String("/preview.html") || path == QLatin1String("/preview.js")) {
        // The file is a child of the job, so it is freed when the engine ends the job.
        auto* file = new QFile(QStringLiteral(":/player") + path, job);
        if (file->open(QIODevice::ReadOnly))
            job->reply(replyTypeOf(path), file);
        else
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (path.startsWith(QLatin1String("/ruffle/"))) {
        // A single name only: no slash, and no leading dot, so neither ".." nor a hidden file can
        // be reached.
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
        const QString name = path.mid(8);
        auto* file = new QFile(m_playerFolder + QLatin1Char('/') + name, job);
        // The player's own files, streamed: its wasm is 14 MB.
        if (plainName.match(name).hasMatch() && !m_playerFolder.isEmpty() && file->open(QIODevice::ReadOnly))
            job->reply(replyTypeOf(name), file);
        else
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // movie/<token>/...: escapes kept, so that every byte of a name arrives.
    const QByteArray escaped = url.path(QUrl::FullyEncoded).toLatin1();
    constexpr QByteArrayView moviePrefix("/movie/");
    // The token runs up to the first slash after "/movie/"; with no slash, indexOf gives -1 and
    // the request ends as not found.
    const qsizetype tokenEnd = escaped.indexOf('/', moviePrefix.size());
    const auto movie = escaped.startsWith(moviePrefix) && tokenEnd > 0
                           ? m_movies.constFind(QString::fromLatin1(escaped.mid(moviePrefix.size(), tokenEnd - moviePrefix.size())))
                           : m_movies.cend();
    if (movie == m_movies.cend()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const QByteArray relative = escaped.mid(tokenEnd + 1);
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("ask"))) {
        const QString address = query.queryItemValue(QStringLiteral("ask"), QUrl::FullyDecoded);
        const QUrl asked(address);
        if (asked.scheme().toLatin1() == kPreviewScheme) {
            // Resolved against the movie's folder, it left it: shown as the
            // "../" name it was.
            const QString base = QStringLiteral("/movie/%1/").arg(movie.key());
            const QString askedPath = asked.path();
            qsizetype common = 0;
            // common ends up as the length of the shared start of both paths, up to and including
            // the last shared '/'. For base "/movie/T/" and askedPath "/movie/x.swf", common is 7,
            // base.mid(7) is "T/" with one '/', so the name shown is "../x.swf".
            for (qsizetype i = 0; i < std::min(base.size(), askedPath.size()) && base[i] == askedPath[i]; ++i) {
                if (base[i] == QLatin1Char('/'))
                    common = i + 1;
            }
            MovieFileAnswer outside;
            outside.refusal = MovieFileRefusal::OutsideFolder;
            const QString shown =
                QStringLiteral("../").repeated(base.mid(common).count(QLatin1Char('/'))) + askedPath.mid(common);
            answerMovieRequest(job, *movie, shown, outside);
        } else {
            // Any other address goes to the movie's rules as its UTF-8 bytes, and they decide the
            // answer.
            answerMovieRequest(job, *movie, address, movie->rules->resolve(address.toUtf8()));
        }
        return;
    }
    // Both sides are unescaped before they are compared, so the movie is matched however its
    // name's bytes were escaped.
    if (QByteArray::fromPercentEncoding(relative) == QByteArray::fromPercentEncoding(movie->name)) {
        // The movie itself, read anew: a movie patched since the last load is
        // shown as it is now. Opened without blocking: it may be a FIFO.
        MovieFileAnswer self = movie->rules->itself();
        const int fd = openMovieFile(self);
        if (fd < 0)
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        else
            replyWithFile(job, fd, self.size, QStringLiteral(".swf"));
        return;
    }
    answerMovieRequest(job, *movie, shownName(relative), movie->rules->resolve(relative));
}

void PreviewSchemeHandler::answerMovieRequest(QWebEngineUrlRequestJob* job, const Served& movie, const QString& name,
                                              MovieFileAnswer answer)
{
    // The open is tried before the listener is called, so the listener hears the answer as it
    // stands after that attempt, refusals included.
    const int fd = openMovieFile(answer);
    if (movie.heard)
        movie.heard(name, answer);
    if (fd < 0) {
        // Only a missing file is reported as not found; every other failure is reported as denied.
        job->fail(answer.outcome == MovieFileOutcome::Missing ? QWebEngineUrlRequestJob::UrlNotFound
                                                               : QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // The file's path is passed as the name, so its extension sets the MIME type.
    replyWithFile(job, fd, answer.size, answer.path);
}

QWebEngineProfile* PreviewProfile::acquire(const QString& playerFolder)
{
    SharedProfile& e = shared();
    // The post-increment means only a caller that finds users at zero builds the profile.
    if (e.users++ == 0) {
        e.profile = new QWebEngineProfile(); // no storage name: nothing is written to disk
        e.profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        e.profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        e.profile->setSpellCheckEnabled(false);
        // The handler and the interceptor are children of the profile, so deleting the profile in
        // release frees them too.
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
    // Every acquire sets the folder, so the folder of the latest caller is the one served to all
    // previews.
    e.handler->setPlayerFolder(playerFolder);
    return e.profile;
}

void PreviewProfile::release()
{
    SharedProfile& e = shared();
    // The last release deletes the profile; handler() then returns nullptr until the next acquire.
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
