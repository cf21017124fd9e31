#pragma once

// Windows-style INI profile strings, read and written as bytes.
//
// Reading keeps the rules of the system's profile functions: section and key
// names match without regard to ASCII letter case, blanks around names and
// values are dropped, a value enclosed in one pair of single or double quotes
// loses them, a value comes back cut to its first kMaxValueBytes bytes, the
// first of several equal keys wins, and a missing file, section or key gives
// the default.
//
// Writing keeps every byte of the file that the write does not concern: the
// file is created when missing, a missing section is appended at the end, an
// existing key gets the new value in its own line, a missing key becomes the
// last line of its section.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace brindlex {

class IniDocument {
public:
    static constexpr qsizetype kMaxValueBytes = 2047;   // a 2048-byte buffer with its terminating zero
    static constexpr qsizetype kKeyNamesBuffer = 16384; // names of one section, each with a zero byte

    IniDocument();
    ~IniDocument();
    IniDocument(const IniDocument&);
    IniDocument& operator=(const IniDocument&);
    IniDocument(IniDocument&&) noexcept;
    IniDocument& operator=(IniDocument&&) noexcept;

    [[nodiscard]] static IniDocument fromBytes(const QByteArray& bytes);
    // A missing or unreadable file, or a folder, reads as an empty document.
    [[nodiscard]] static IniDocument load(const QString& path);
    // For a read-modify-save cycle: a missing file gives an empty document, but
    // a path that exists and cannot be read whole (a folder, a pipe, a file
    // without read access) gives nullopt, so that saving cannot wipe it.
    [[nodiscard]] static std::optional<IniDocument> loadForUpdate(const QString& path);

    // nullopt when the section or the key is missing.
    [[nodiscard]] std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;
    // The value, or the default without its trailing spaces (the system strips
    // them); either comes back cut to kMaxValueBytes.
    [[nodiscard]] QByteArray readString(QByteArrayView section, QByteArrayView key, const QByteArray& defaultValue) const;
    // The key names of a section in file order (duplicates included), as they come
    // through a kKeyNamesBuffer-byte buffer: names that do not fit are lost, the
    // last one that fits only in part is cut.
    [[nodiscard]] QList<QByteArray> keyNames(QByteArrayView section) const;
    [[nodiscard]] bool hasSection(QByteArrayView section) const;
    // Every key name that a lookup in the section matches, folded to lower
    // case, each once, in no particular order; unlike keyNames() nothing is
    // lost to a buffer. A name whose line has no "=" is among them.
    [[nodiscard]] QList<QByteArray> lookupKeys(QByteArrayView section) const;

    // Applies one key write in memory; bytes() then holds what the file would.
    // Section, key and value end at their first zero byte, as the system's
    // C-string calls see them; a key that is empty after trimming is ignored.
    void writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    // Appends an empty section when it is missing (an empty settings key).
    void ensureSection(QByteArrayView section);

    [[nodiscard]] QByteArray bytes() const;
    // Replaces the file at `path` with bytes() whole, or leaves the old file as
    // it was; this is also the flush. False when the system refuses (read-only
    // file, no write access, missing folder, invalid path, a folder). A file
    // without its owner's write permission counts as read-only for every user.
    // Names need not be UTF-8 (see FileSystemName.h).
    [[nodiscard]] bool save(const QString& path) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// One key, one file access: the counterparts of the system's profile calls.
namespace IniFile {
[[nodiscard]] QByteArray readString(const QString& path, QByteArrayView section, QByteArrayView key, const QByteArray& defaultValue);
// False when the write was refused; the file is then as it was.
[[nodiscard]] bool writeString(const QString& path, QByteArrayView section, QByteArrayView key, QByteArrayView value);
} // namespace IniFile

} // namespace brindlex
