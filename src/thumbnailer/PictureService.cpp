#include "thumbnailer/PictureService.h"

#include "controls/PreviewModule.h"
#include "thumbnailer/ServiceName.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <sys/socket.h>
#include <unistd.h>

namespace brindlex {

namespace {

// Both ends of a conversation speak this; a service of another version is
// not asked.
constexpr quint32 kProtocol = 1;
// A request is a path and a few numbers: more than this is not one.
constexpr qint64 kLargestRequest = 64 * 1024;
// A run waits this long for a service it started to listen.
constexpr int kStartWaitMs = 2000;
constexpr int kConnectWaitMs = 200;
// A client that says nothing for this long is dropped.
constexpr int kRequestWaitMs = 5000;

QString serviceName()
{
    return pictureServiceName(qEnvironmentVariable("XDG_RUNTIME_DIR"), QCoreApplication::applicationFilePath());
}

// Whether the process at the other end of `socket` is the user's own.
bool peerIsOwnUser(qintptr socket)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(int(socket), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

std::optional<ServiceAnswer> askOnce(QLocalSocket& socket, const ThumbnailRequest& request, int waitMs)
{
    if (!peerIsOwnUser(socket.socketDescriptor()))
        return std::nullopt;
    {
        QDataStream out(&socket);
        out << kProtocol << request.path << qint32(request.width) << qint32(request.height) << request.colour;
    }
    socket.flush();
    QElapsedTimer clock;
    clock.start();
    QDataStream in(&socket);
    while (clock.elapsed() < waitMs) {
        if (!socket.waitForReadyRead(int(std::max<qint64>(1, waitMs - clock.elapsed()))))
            break;
        in.startTransaction();
        quint32 protocol = 0;
        qint32 outcome = 0;
        QImage picture;
        in >> protocol >> outcome >> picture;
        if (!in.commitTransaction())
            continue;
        if (protocol != kProtocol || outcome < int(ThumbnailOutcome::Drawn) || outcome > int(ThumbnailOutcome::EngineStopped))
            return std::nullopt;
        return ServiceAnswer{ThumbnailOutcome(outcome), picture};
    }
    return std::nullopt;
}

// One client's request, answered when its movie is drawn.
class Conversation : public QObject {
public:
    Conversation(QLocalSocket* socket, ThumbnailRenderer& renderer, std::function<void()> ended)
        : QObject(socket), m_socket(socket), m_renderer(renderer), m_ended(std::move(ended))
    {
        connect(socket, &QLocalSocket::readyRead, this, &Conversation::read);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kRequestWaitMs, this, [this] {
            if (!m_asked)
                m_socket->abort();
        });
        read();
    }
    ~Conversation() override { m_ended(); }

private:
    void read()
    {
        if (m_asked)
            return;
        if (m_socket->bytesAvailable() > kLargestRequest) {
            m_socket->abort();
            return;
        }
        QDataStream in(m_socket);
        in.startTransaction();
        quint32 protocol = 0;
        ThumbnailRequest request;
        qint32 width = 0;
        qint32 height = 0;
        in >> protocol >> request.path >> width >> height >> request.colour;
        if (!in.commitTransaction())
            return;
        m_asked = true;
        request.width = width;
        request.height = height;
        if (protocol != kProtocol || width < 1 || height < 1 || width > 4096 || height > 4096) {
            answer(ThumbnailOutcome::EngineStopped, {});
            return;
        }
        QPointer<QLocalSocket> socket(m_socket);
        m_renderer.draw(request, [this, socket](ThumbnailOutcome outcome, const QImage& picture) {
            if (socket)
                answer(outcome, picture);
            // An engine that stopped draws nothing more: the runs that follow
            // start a service anew.
            if (outcome == ThumbnailOutcome::EngineStopped)
                QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        });
    }

    void answer(ThumbnailOutcome outcome, const QImage& picture)
    {
        QDataStream out(m_socket);
        out << kProtocol << qint32(outcome) << picture;
        m_socket->disconnectFromServer();
    }

    QLocalSocket* m_socket;
    ThumbnailRenderer& m_renderer;
    std::function<void()> m_ended;
    bool m_asked = false;
};

} // namespace

std::optional<ServiceAnswer> askPictureService(const ThumbnailRequest& request, bool mayStart, int waitMs)
{
    if (serviceName().isEmpty())
        return std::nullopt;
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(serviceName());
    if (socket.waitForConnected(kConnectWaitMs))
        return askOnce(socket, request, waitMs);
    if (!mayStart)
        return std::nullopt;
    QProcess service;
    service.setProgram(QCoreApplication::applicationFilePath());
    service.setArguments({QStringLiteral("--serve")});
    // Holds none of the caller's pipes open: a file manager that reads them to
    // the end is not kept waiting by it.
    service.setStandardInputFile(QProcess::nullDevice());
    service.setStandardOutputFile(QProcess::nullDevice());
    service.setStandardErrorFile(QProcess::nullDevice());
    service.setWorkingDirectory(QStringLiteral("/"));
    if (!service.startDetached())
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStartWaitMs) {
        socket.connectToServer(serviceName());
        if (socket.waitForConnected(kConnectWaitMs))
            return askOnce(socket, request, waitMs);
        QThread::msleep(20);
    }
    return std::nullopt;
}

int runPictureService(PreviewModule& module, int idleMs)
{
    // Before the server: its conversations count down on the way out.
    int talking = 0;
    QTimer idle;
    QLocalServer server;
    server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (serviceName().isEmpty() || !server.listen(serviceName()))
        return 1; // another one serves the user already
    PreviewEngine* engine = module.engine();
    if (!engine)
        return 1;
    std::unique_ptr<ThumbnailRenderer> renderer = engine->createThumbnailRenderer(module.playerFolder());
    idle.setSingleShot(true);
    idle.setInterval(idleMs);
    QObject::connect(&idle, &QTimer::timeout, [&talking] {
        if (talking == 0)
            QCoreApplication::quit();
    });
    idle.start();
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            if (!peerIsOwnUser(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            ++talking;
            idle.stop();
            new Conversation(socket, *renderer, [&talking, &idle] {
                if (--talking == 0)
                    idle.start();
            });
        }
    });
    const int status = QCoreApplication::exec();
    server.close();
    renderer.reset();
    return status;
}

} // namespace brindlex
