/*
 * Builds projector files for tests. The Windows layout is player, movie and an 8-byte
 * little-endian trailer. The Linux layouts put a length and magic bytes between an ELF player and
 * the movie. There is also a PEF-style Mac file and a Mac bundle folder. The small ELF players
 * come from tinyElf, and codeWithDecoy can place a Linux-style header inside their code, so a scan
 * for the magic finds a header that is not the real one. writeWindowsProjector streams large files
 * block by block, and any byte of its movie can be checked afterwards with largeMovieByte.
 */
#include "support/ProjectorFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <stdexcept>

namespace brindlex::test {


QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    // qToLittleEndian stores the lowest byte first, so 0x12345678 becomes 78 56 34 12.
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray windowsTrailer(quint32 movieLength, quint32 signature)
{
    // Signature first, then length, so a reader finds the movie's length in the file's final 4
    // bytes.
    return littleEndian32(signature) + littleEndian32(movieLength);
}

QByteArray fakePlayer(qsizetype size)
{
    QByteArray player(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        player[i] = char(i * 13 + 1);
    // Arrays shorter than two bytes keep only the pattern, with no MZ prefix.
    if (size >= 2) {
        player[0] = 'M';
        player[1] = 'Z';
    }
    return player;
}

QByteArray makeWindowsProjector(const QByteArray& movie, const QByteArray& player)
{
    // The result is player.size() + movie.size() + 8 bytes long, and the player may be empty.
    return player + movie + windowsTrailer(quint32(movie.size()));
}

char largeMovieByte(qint64 offset)
{
    // Adding offset / 61 makes the value jump by two instead of one at each multiple of 61:
    // offsets 59, 60 and 61 give 59, 60 and 62, and offset 122 gives 124.
    return char((offset + offset / 61) & 0xFF);
}

void writeWindowsProjector(const QString& path, qint64 playerSize, qint64 movieSize)
{
    QFile file(path);
    // The parent folder must already exist, since nothing here creates it; an existing file is
    // truncated.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot create the projector");
    // Blocks are 1 MiB, so memory use stays near one block whatever the sizes.
    constexpr qint64 kBlock = qint64(1) << 20;
    QByteArray block;
    for (qint64 at = 0; at < playerSize; at += kBlock) {
        // fakePlayer restarts its pattern and MZ prefix for each block, so a player over 1 MiB
        // repeats its first megabyte.
        const QByteArray part = fakePlayer(qMin(kBlock, playerSize - at));
        if (file.write(part) != part.size())
            throw std::runtime_error("cannot write the projector");
    }
    for (qint64 at = 0; at < movieSize; at += kBlock) {
        // Only the last block can be shorter. Its bytes still use the absolute offset at + i, so
        // each movie byte equals largeMovieByte of its position in the movie.
        block.resize(qMin(kBlock, movieSize - at));
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = largeMovieByte(at + i);
        if (file.write(block) != block.size())
            throw std::runtime_error("cannot write the projector");
    }
    const QByteArray trailer = windowsTrailer(quint32(movieSize));
    // The flush makes a write failure surface here as an exception rather than unnoticed at close.
    if (file.write(trailer) != trailer.size() || !file.flush())
        throw std::runtime_error("cannot write the projector");
}


namespace {

// Appends v as sizeof(T) little-endian bytes, the byte order of every ELF field written below.
template <typename T>
void put(QByteArray& out, T v)
{
    char b[sizeof(T)];
    qToLittleEndian(v, b);
    out.append(b, sizeof(T));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are created first, so makeMacApp can write deep bundle paths into an
    // empty folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write fixture");
}

} // namespace

QByteArray hostPlayer()
{
    QFile f(QStringLiteral("/bin/true"));
    // Throws rather than returning empty bytes when the file cannot be opened.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("no /bin/true");
    return f.readAll();
}

QByteArray tinyElf(const QByteArray& code, bool is64)
{
    const quint16 ehsize = is64 ? 64 : 52, phentsize = is64 ? 56 : 32, shentsize = is64 ? 64 : 40;
    // The program header follows the ELF header, then the code, then the section header table
    // last. For 64 code bytes, 32-bit puts code at 84 and sections at 148, 228 bytes in all;
    // 64-bit gives 120, 184 and 312.
    const quint64 phoff = ehsize, codeAt = ehsize + phentsize, shoff = codeAt + quint64(code.size());
    QByteArray elf("\x7F" "ELF", 4);
    // e_ident: the class byte picks 32- or 64-bit, then little-endian data and version 1; nine
    // zero bytes pad it to 16.
    elf.append(char(is64 ? 2 : 1)).append(char(1)).append(char(1));
    elf.append(QByteArray(9, '\0'));
    put<quint16>(elf, 2);                  // e_type: executable
    put<quint16>(elf, is64 ? 62 : 3);      // e_machine: x86-64 or i386
    put<quint32>(elf, 1);                  // e_version
    if (is64) {
        // The entry point is the first code byte at the same load address the program header maps.
        put<quint64>(elf, 0x400000 + codeAt); // e_entry
        put<quint64>(elf, phoff);
        put<quint64>(elf, shoff);
    } else {
        put<quint32>(elf, quint32(0x8048000 + codeAt));
        put<quint32>(elf, quint32(phoff));
        put<quint32>(elf, quint32(shoff));
    }
    put<quint32>(elf, 0); // e_flags
    put<quint16>(elf, ehsize);
    put<quint16>(elf, phentsize);
    // One program header here, and two section headers in the count two fields below, matching
    // what is appended later.
    put<quint16>(elf, 1);
    put<quint16>(elf, shentsize);
    put<quint16>(elf, 2);
    put<quint16>(elf, 0); // e_shstrndx
    // One loadable segment over the whole code.
    if (is64) {
        // The 64-bit program header puts the flags word right after the type, while the 32-bit one
        // puts it after the sizes. The file and memory sizes are shoff, covering everything before
        // the section table.
        put<quint32>(elf, 1); put<quint32>(elf, 5);
        put<quint64>(elf, 0); put<quint64>(elf, 0x400000); put<quint64>(elf, 0x400000);
        put<quint64>(elf, shoff); put<quint64>(elf, shoff); put<quint64>(elf, 0x1000);
    } else {
        put<quint32>(elf, 1); put<quint32>(elf, 0); put<quint32>(elf, 0x8048000); put<quint32>(elf, 0x8048000);
        put<quint32>(elf, quint32(shoff)); put<quint32>(elf, quint32(shoff)); put<quint32>(elf, 5); put<quint32>(elf, 0x1000);
    }
    elf += code;
    // Section 0 is the null section; section 1 is .text over the code.
    elf += QByteArray(shentsize, '\0');
    put<quint32>(elf, 1); // sh_name
    put<quint32>(elf, 1); // PROGBITS
    if (is64) {
        // Flags, address, offset and size, then link, info, alignment 16 and entry size; address
        // and offset match the segment's mapping, so the section lies exactly over the code.
        put<quint64>(elf, 6); put<quint64>(elf, 0x400000 + codeAt); put<quint64>(elf, codeAt); put<quint64>(elf, quint64(code.size()));
        put<quint32>(elf, 0); put<quint32>(elf, 0); put<quint64>(elf, 16); put<quint64>(elf, 0);
    } else {
        put<quint32>(elf, 6); put<quint32>(elf, quint32(0x8048000 + codeAt)); put<quint32>(elf, quint32(codeAt)); put<quint32>(elf, quint32(code.size()));
        put<quint32>(elf, 0); put<quint32>(elf, 0); put<quint32>(elf, 16); put<quint32>(elf, 0);
    }
    return elf;
}

QByteArray linux32Projector(const QByteArray& player, const QByteArray& movie)
{
    QByteArray out = player;
    // The length starts at offset player.size(), which overrunLinuxProjector relies on when it
    // overwrites it.
    put<quint32>(out, quint32(movie.size()));
    out += QByteArray("\x56\x34\x12\xFA", 4);
    return out + movie;
}

QByteArray linux64Projector(const QByteArray& player, const QByteArray& movie)
{
    QByteArray out = player;
    put<quint64>(out, quint64(movie.size()));
    out += QByteArray("\x56\x34\x12\xFA\xFF\xFF\xFF\xFF", 8);
    return out + movie;
}

QByteArray overrunLinuxProjector(const QByteArray& player, const QByteArray& movie, bool is64)
{
    // Builds the valid layout, then overwrites the length at player.size() with movie.size() + 1,
    // so a 100-byte movie is declared as 101 bytes.
    QByteArray out = is64 ? linux64Projector(player, movie) : linux32Projector(player, movie);
    if (is64)
        qToLittleEndian(quint64(movie.size()) + 1, out.data() + player.size());
    else
        qToLittleEndian(quint32(movie.size()) + 1, out.data() + player.size());
    return out;
}

QByteArray codeWithDecoy(qint64 bytesAfterDecoy, bool is64)
{
    // 64 filler bytes precede the decoy, the count decoyOnlyPlayer adds when locating the decoy's
    // end.
    QByteArray code(64, '\x90');
    QByteArray decoy;
    if (is64) {
        put<quint64>(decoy, quint64(bytesAfterDecoy));
        decoy += QByteArray("\x56\x34\x12\xFA\xFF\xFF\xFF\xFF", 8);
    } else {
        put<quint32>(decoy, quint32(bytesAfterDecoy));
        decoy += QByteArray("\x56\x34\x12\xFA", 4);
    }
    // The result is 64 + 8 + 4 = 76 bytes for the 32-bit layout and 64 + 16 + 4 = 84 for the
    // 64-bit one.
    return code + decoy + "FWS\x06";
}

QByteArray decoyOnlyPlayer(bool is64)
{
    // ELF header, program header, 64 code bytes, the decoy's header.
    const qint64 decoyEnd = (is64 ? 64 + 56 : 52 + 32) + 64 + (is64 ? 16 : 8);
    // The file's size does not depend on the decoy's value, so a first build with 0 measures it
    // and a second writes the real count. For 32-bit, decoyEnd is 156 and the file 240 bytes, so
    // the decoy names 84: the 4 signature bytes plus 80 section-header bytes.
    return tinyElf(codeWithDecoy(tinyElf(codeWithDecoy(0, is64), is64).size() - decoyEnd, is64), is64);
}

QByteArray macPefProjector(const QByteArray& movie)
{
    // The explicit length keeps the embedded zero bytes, which construction from a C string would
    // stop at.
    QByteArray out("Joy!peffpwpc\0\0\0\x01", 16);
    out += QByteArray(200, '\x90');
    out += movie;
    char length[4];
    // Unlike the Windows trailer, the length comes before the four signature bytes and is
    // big-endian.
    qToBigEndian(quint32(movie.size()), length);
    out.append(length, 4);
    return out + QByteArray("\xFA\x12\x34\x56", 4);
}

QString makeMacApp(const QString& folder, const QByteArray& movie, bool withMovie)
{
    const QDir app(folder);
    writeFile(app.filePath(QStringLiteral("Contents/Info.plist")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleExecutable</key><string>Flash Player</string>"
              "<key>CFBundleName</key><string>Game</string></dict></plist>\n");
    writeFile(app.filePath(QStringLiteral("Contents/PkgInfo")), "APPL????");
    // The executable name given in Info.plist matches this file's name under Contents/MacOS.
    writeFile(app.filePath(QStringLiteral("Contents/MacOS/Flash Player")), QByteArray("\xCF\xFA\xED\xFE", 4) + QByteArray(64, '\0'));
    const QString moviePath = app.filePath(QStringLiteral("Contents/Resources/movie.swf"));
    // Without the movie, the Resources folder is still created empty, and the returned path names
    // a file that does not exist.
    if (withMovie)
        writeFile(moviePath, movie);
    else
        QDir().mkpath(app.filePath(QStringLiteral("Contents/Resources")));
    return moviePath;
}

} // namespace brindlex::test
