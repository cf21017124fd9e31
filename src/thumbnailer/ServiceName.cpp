/*
 * Names the picture service's abstract socket from the user id plus the first 16 hex digits of a
 * SHA-256 over session folder, absolute program path and modification time; empty without a
 * session.
 */
#include "thumbnailer/ServiceName.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <unistd.h>

namespace brindlex {

QString pictureServiceName(const QString& sessionFolder, const QString& program)
{
    if (sessionFolder.isEmpty())
        return {};
    const QFileInfo file(program);
    QCryptographicHash identity(QCryptographicHash::Sha256);
    identity.addData(sessionFolder.toUtf8());
    // Separates folder from path, so moving characters from one to the other changes the hash.
    identity.addData(QByteArrayView("\0", 1));
    identity.addData(file.absoluteFilePath().toUtf8());
    identity.addData(QByteArray::number(file.lastModified().toMSecsSinceEpoch()));
    return QStringLiteral("brindlex-pictures-%1-%2")
        .arg(::getuid())
        .arg(QString::fromLatin1(identity.result().toHex().left(16)));
}

} // namespace brindlex
