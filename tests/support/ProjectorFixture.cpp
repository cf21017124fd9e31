#include "support/ProjectorFixture.h"

#include <QFile>
#include <QtEndian>
#include <stdexcept>

namespace brindlex::test {

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray windowsTrailer(quint32 movieLength, quint32 signature)
{
    return littleEndian32(signature) + littleEndian32(movieLength);
}

QByteArray fakePlayer(qsizetype size)
{
    QByteArray player(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        player[i] = char(i * 13 + 1);
    if (size >= 2) {
        player[0] = 'M';
        player[1] = 'Z';
    }
    return player;
}

QByteArray makeWindowsProjector(const QByteArray& movie, const QByteArray& player)
{
    return player + movie + windowsTrailer(quint32(movie.size()));
}

char largeMovieByte(qint64 offset)
{
    return char((offset + offset / 61) & 0xFF);
}

void writeWindowsProjector(const QString& path, qint64 playerSize, qint64 movieSize)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot create the projector");
    constexpr qint64 kBlock = qint64(1) << 20;
    QByteArray block;
    for (qint64 at = 0; at < playerSize; at += kBlock) {
        const QByteArray part = fakePlayer(qMin(kBlock, playerSize - at));
        if (file.write(part) != part.size())
            throw std::runtime_error("cannot write the projector");
    }
    for (qint64 at = 0; at < movieSize; at += kBlock) {
        block.resize(qMin(kBlock, movieSize - at));
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = largeMovieByte(at + i);
        if (file.write(block) != block.size())
            throw std::runtime_error("cannot write the projector");
    }
    const QByteArray trailer = windowsTrailer(quint32(movieSize));
    if (file.write(trailer) != trailer.size() || !file.flush())
        throw std::runtime_error("cannot write the projector");
}

} // namespace brindlex::test
