#pragma once

// The program's own version record, the stand-in for the version resource an
// executable carries: translation entries and one string table per entry.

#include <QHash>
#include <QList>
#include <QString>

namespace brindlex {

struct VersionRecord {
    struct Translation {
        quint16 language = 0;
        quint16 codePage = 0;
    };
    QList<Translation> translations;
    // String-table name ("080403a8") -> string name ("FileVersion") -> text.
    QHash<QString, QHash<QString, QString>> stringTables;

    // The record the build gives this program.
    [[nodiscard]] static VersionRecord ofThisProgram();
};

struct VersionStrings {
    QString fileVersion;
    QString internalName;
};

// `record` is nullptr when the program has no version record: FileVersion is
// then "1.0.0.0" and InternalName empty.
[[nodiscard]] VersionStrings ReadVersionStrings(const VersionRecord* record);

// The table name of a translation entry: language then code page, four
// lower-case hexadecimal digits each.
[[nodiscard]] QString stringTableName(const VersionRecord::Translation& translation);

} // namespace brindlex
