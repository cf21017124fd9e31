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

    // nullopt when the section or the key is missing.
    [[nodiscard]] std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;
    [[nodiscard]] QByteArray readString(QByteArrayView section, QByteArrayView key, const QByteArray& defaultValue) const;
    // The key names of a section in file order (duplicates included), as they come
    // through a kKeyNamesBuffer-byte buffer: names that do not fit are lost, the
    // last one that fits only in part is cut.
    [[nodiscard]] QList<QByteArray> keyNames(QByteArrayView section) const;
    [[nodiscard]] bool hasSection(QByteArrayView section) const;

    // Applies one key write in memory; bytes() then holds what the file would.
    void writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    // Appends an empty section when it is missing (an empty settings key).
    void ensureSection(QByteArrayView section);

    [[nodiscard]] QByteArray bytes() const;
    // Replaces the file at `path` with bytes() whole, or leaves the old file as
    // it was. False when the system refuses (read-only file, no write access,
    // missing folder, invalid path).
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
