#pragma once

// A zip archive written whole or not at all: libzip writes it into an
// AtomicFile beside the target, which is put in place only when every entry
// has been written. Files are read when libzip comes to them, one at a time,
// so packing a big game holds one buffer, not the game.

#include "package/GameFiles.h"
#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

struct zip;
struct zip_source;

namespace brindlex {

class ZipWriter {
public:
    // `target` as decodeFileName spells it. Raises AppError when no file can
    // be made beside it.
    explicit ZipWriter(const QString& target);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // `name` is the entry's path, '/'-separated bytes.
    void addBytes(const QByteArray& name, const QByteArray& bytes);
    void addFile(const QByteArray& name, const PackedFile& file);

    // Writes the archive and puts it in place. Raises AppError (the first
    // failure: a file that changed, a full disk), the target as it was.
    void commit();

    struct State; // what libzip's callbacks share with the writer

private:
    void add(const QByteArray& name, ::zip_source* source, time_t modified);

    QString m_target;
    AtomicFile m_file;
    std::unique_ptr<State> m_state;
    ::zip* m_zip = nullptr;
};

} // namespace brindlex
