#include "browsercache/Rescue.h"

#include "browsercache/Body.h"
#include "swf/Signature.h"
#include "platform/ProgramFiles.h"
#include "platform/UserFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

namespace brindlex {

namespace {

constexpr qsizetype kMaxNameBytes = 255;
// A name clash this deep means something is wrong; stop rather than loop on.
constexpr int kMaxNumber = 10000;

// Bytes no file system takes in a name, and the ones Windows refuses, since
// copies get carried to other disks.
bool unsafe(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c);
}

QString cutToBytes(QString text, qsizetype maxBytes)
{
    while (!text.isEmpty() && QFile::encodeName(text).size() > maxBytes)
        text.chop(text.back().isLowSurrogate() && text.size() > 1 ? 2 : 1);
    return text;
}

} // namespace

QString RescueFolder()
{
    return UserDataFolder() + QStringLiteral("Rescued/");
}

QString RescueFileName(const QByteArray& url)
{
    QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(LastUrlSegment(url)));
    for (QChar& c : name) {
        if (unsafe(c))
            c = QLatin1Char('_');
    }
    // Windows drops trailing dots and blanks; "." and ".." are no names.
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back() == QLatin1Char(' ')))
        name.chop(1);
    if (name.endsWith(QLatin1String(".swf"), Qt::CaseInsensitive))
        name.chop(4);
    name = cutToBytes(name, kMaxNameBytes - qsizetype(sizeof(" (10000).swf")));
    if (name.trimmed().isEmpty())
        name = QStringLiteral("movie");
    return name + QStringLiteral(".swf");
}

QString NumberedFileName(const QString& name, int n)
{
    if (n <= 1)
        return name;
    return name.chopped(4) + QStringLiteral(" (%1).swf").arg(n);
}

RescueStore::RescueStore(QString folder) : m_folder(std::move(folder))
{
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

bool RescueStore::sameContent(const QString& path, qint64 length, const QByteArray& sha256) const
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || info.size() != length)
        return false;
    QFile file;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return openForReading(file, path) && hash.addData(&file) && hash.result() == sha256;
}

std::optional<QString> RescueStore::rescue(QIODevice& file, qint64 entrySize, const CachedBody& body)
{
    if (!QDir().mkpath(m_folder))
        return std::nullopt;
    // Decoded into a hidden file beside the copies; it becomes a copy by a
    // rename that never replaces a file, or disappears.
    QTemporaryFile staging(m_folder + QStringLiteral(".rescue-XXXXXX.part"));
    if (!staging.open())
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 length = 0;
    if (!CopyDecodedBody(file, body, &staging, hash, length) || !staging.flush())
        return std::nullopt;
    // A browser that rewrote the entry meanwhile: its checks usually catch
    // that, a changed size always does.
    if (file.size() != entrySize)
        return std::nullopt;
    // The first bytes decided that this is a movie; check what was written too.
    if (!staging.seek(0) || !HasSwfSignature(staging.read(3)))
        return std::nullopt;
    const QByteArray sha256 = hash.result();
    if (m_given.contains(sha256))
        return std::nullopt;

    const QString name = RescueFileName(body.url);
    for (int n = 1; n <= kMaxNumber; ++n) {
        const QString path = m_folder + NumberedFileName(name, n);
        if (sameContent(path, length, sha256)) {
            m_given.insert(sha256);
            return path;
        }
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        if (staging.rename(path)) {
            staging.setAutoRemove(false); // it is the copy now
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                            | QFile::ReadGroup | QFile::ReadOther);
            m_given.insert(sha256);
            return path;
        }
        if (!QFileInfo(path).isSymLink() && !QFileInfo::exists(path))
            return std::nullopt; // the folder refuses the rename: no copy
    }
    return std::nullopt;
}

} // namespace brindlex
