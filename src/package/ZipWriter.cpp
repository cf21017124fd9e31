/*
 * Builds a zip archive with libzip through two callback sources: archiveCallback writes the
 * archive's bytes into the AtomicFile's temporary descriptor, and fileCallback reads each packed
 * file only when libzip comes to it. The writer and every callback share one State, where the
 * first AppError a callback meets is kept for commit() to raise. Entries are added first; commit()
 * then closes the archive, which pulls every source, and only then puts the AtomicFile in place. A
 * writer destroyed without commit discards the archive.
 */
#include "package/ZipWriter.h"

#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "platform/ReadWriteAll.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>
#include <zip.h>

namespace brindlex {

// Held by unique_ptr, so the address given to callbacks as userdata stays fixed while the writer
// moves nothing.
struct ZipWriter::State {
    int fd = -1;                   // the archive's temporary file
    std::optional<AppError> error; // the first failure a callback met
    zip_error_t zipError {};

    // Keeps only the first failure, sets libzip's error so ZIP_SOURCE_ERROR reports it, and
    // returns the -1 a callback returns on failure.
    zip_int64_t fail(const AppError& failure, int code, int system = 0)
    {
        if (!error)
            error = failure;
        zip_error_set(&zipError, code, system);
        return -1;
    }
};

namespace {

zip_int64_t seekTo(int fd, void* data, zip_uint64_t length, zip_error_t* zipError)
{
    const off_t current = ::lseek(fd, 0, SEEK_CUR);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    // libzip turns the seek request in `data` into an absolute offset from the current and end
    // positions: with an end of 500, SEEK_END by -22 gives 478.
    const zip_int64_t offset = zip_source_seek_compute_offset(zip_uint64_t(current), zip_uint64_t(end), data, length, zipError);
    if (offset < 0 || ::lseek(fd, off_t(offset), SEEK_SET) < 0)
        return -1;
    return 0;
}

// The archive itself, written into the AtomicFile's descriptor. It is always
// a new archive: stat says there is none yet.
zip_int64_t archiveCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto& state = *static_cast<ZipWriter::State*>(userdata);
    switch (command) {
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_WRITABLE;
    // Failing stat with ENOENT makes libzip, opened with ZIP_CREATE, treat the archive as not yet
    // existing and start it empty.
    case ZIP_SOURCE_STAT: zip_error_set(&state.zipError, ZIP_ER_READ, ENOENT); return -1;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&state.zipError, data, length);
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
    case ZIP_SOURCE_COMMIT_WRITE: // the AtomicFile is committed once libzip is done
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE: return 0;
    // No existing archive, so there is never anything to read back.
    case ZIP_SOURCE_READ: return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
        // Writing starts from an empty file at offset 0, whatever the descriptor held before.
        if (::ftruncate(state.fd, 0) != 0 || ::lseek(state.fd, 0, SEEK_SET) != 0) {
            zip_error_set(&state.zipError, ZIP_ER_WRITE, errno);
            return -1;
        }
        return 0;
    case ZIP_SOURCE_WRITE:
        if (!writeAll(state.fd, static_cast<const char*>(data), qint64(length)))
            return state.fail(AppError::streamWriteError(), ZIP_ER_WRITE, errno);
        return zip_int64_t(length);
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_SEEK_WRITE: return seekTo(state.fd, data, length, &state.zipError);
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_TELL_WRITE: return zip_int64_t(::lseek(state.fd, 0, SEEK_CUR));
    default: zip_error_set(&state.zipError, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

// One packed file, opened only when libzip comes to it and checked to be the
// file that was gathered, read to its gathered size exactly.
struct FileEntry {
    ZipWriter::State* state;
    PackedFile file;
    FileDescriptor fd;
    // Bytes handed to libzip since the last open, compared with the gathered size.
    qint64 read = 0;
};

AppError changed(const PackedFile& file)
{
    return AppError(QStringLiteral("%1 changed while it was being packed; nothing was written")
                        .arg(fileNameForDisplay(file.source)));
}

zip_int64_t fileCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto& entry = *static_cast<FileEntry*>(userdata);
    auto& state = *entry.state;
    switch (command) {
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_READABLE;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        // Reports the gathered size and time, not the file's current ones, so the read check can
        // catch a change.
        stat->size = zip_uint64_t(entry.file.size);
        stat->mtime = entry.file.modified.tv_sec;
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&state.zipError, data, length);
    case ZIP_SOURCE_OPEN:
        try {
            entry.fd = openPackedFile(entry.file);
            // The count restarts on each open, so a file libzip reopens is checked afresh.
            entry.read = 0;
        } catch (const AppError& error) {
            return state.fail(error, ZIP_ER_OPEN);
        }
        return 0;
    case ZIP_SOURCE_READ: {
        const qint64 got = readFully(entry.fd.get(), static_cast<char*>(data), qint64(length));
        if (got < 0)
            return state.fail(AppError(AppError::streamReadError().message() + QStringLiteral(": ")
                                       + fileNameForDisplay(entry.file.source)),
                              ZIP_ER_READ, errno);
        entry.read += got;
        // With a gathered size of 100, a file grown to 101 bytes fails once read passes 100; one
        // shrunk to 90 fails when a read returns 0 at 90.
        if (entry.read > entry.file.size || (got == 0 && entry.read != entry.file.size))
            return state.fail(changed(entry.file), ZIP_ER_READ);
        return got;
    }
    case ZIP_SOURCE_CLOSE: entry.fd.reset(-1); return 0;
    // libzip owns the entry once its source exists and asks for it to be freed here.
    case ZIP_SOURCE_FREE: delete &entry; return 0;
    default: zip_error_set(&state.zipError, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

} // namespace

ZipWriter::ZipWriter(const QString& target)
    : m_target(target), m_file(target), m_state(std::make_unique<State>())
{
    if (!m_file.open())
        throw AppError::cannotCreateFile(fileNameForDisplay(target));
    m_state->fd = m_file.handle();
    zip_error_init(&m_state->zipError);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(archiveCallback, m_state.get(), &error);
    if (source)
        m_zip = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!m_zip) {
        // libzip did not take a source whose open failed, so it is freed here.
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        throw AppError::cannotCreateFile(fileNameForDisplay(target));
    }
    zip_error_fini(&error);
}

ZipWriter::~ZipWriter()
{
    if (m_zip)
        zip_discard(m_zip);
    zip_error_fini(&m_state->zipError);
}

void ZipWriter::add(const QByteArray& name, zip_source_t* source, time_t modified)
{
    // A null source counts as failure too; zip_file_add also refuses a name already in the
    // archive.
    const zip_int64_t index = source ? zip_file_add(m_zip, name.constData(), source, ZIP_FL_ENC_GUESS) : -1;
    if (index < 0) {
        if (source)
            zip_source_free(source);
        throw AppError::unableToWrite(fileNameForDisplay(m_target));
    }
    zip_file_set_mtime(m_zip, zip_uint64_t(index), modified, 0);
}

void ZipWriter::addBytes(const QByteArray& name, const QByteArray& bytes)
{
    // libzip keeps the pointer until the archive is written: it gets its own copy.
    void* copy = std::malloc(size_t(std::max<qsizetype>(bytes.size(), 1)));
    // At least one byte is asked for, so an empty entry never gets a null from malloc(0) and is
    // not taken for lack of memory.
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    // The final 1 lets libzip free the copy itself.
    add(name, zip_source_buffer(m_zip, copy, zip_uint64_t(bytes.size()), 1), ::time(nullptr));
}

void ZipWriter::addFile(const QByteArray& name, const PackedFile& file)
{
    auto* entry = new FileEntry{m_state.get(), file, FileDescriptor(), 0};
    zip_source_t* source = zip_source_function(m_zip, fileCallback, entry);
    // Only before the source exists does the entry still belong to this code; add() then throws on
    // the null source.
    if (!source)
        delete entry;
    add(name, source, file.modified.tv_sec);
    // An unpacked copy is readable by no more people than its source.
    const zip_uint32_t mode = S_IFREG | (file.mode & 0777);
    // The entry just added is the last index; Unix mode goes in the high 16 bits, so 0644 becomes
    // 0100644 << 16.
    zip_file_set_external_attributes(m_zip, zip_uint64_t(zip_get_num_entries(m_zip, 0) - 1), 0, ZIP_OPSYS_UNIX,
                                     mode << 16);
}

void ZipWriter::commit()
{
    if (zip_close(m_zip) != 0) {
        // A callback's own failure says more than libzip's general one.
        if (m_state->error)
            throw *m_state->error;
        throw AppError::unableToWrite(fileNameForDisplay(m_target));
    }
    // The archive is closed and freed; null keeps the destructor from discarding it again.
    m_zip = nullptr;
    // A failure recorded during a close that still succeeded leaves the target untouched.
    if (m_state->error)
        throw *m_state->error;
    if (!m_file.commit(Durability::WholeOrNothing))
        throw AppError::unableToWrite(fileNameForDisplay(m_target));
}

} // namespace brindlex
