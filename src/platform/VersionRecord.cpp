/*
 * Builds this program's version record from build constants under a single translation entry, and
 * reads FileVersion and InternalName back from the string table named after the record's first
 * translation, keeping the fallbacks when anything is missing.
 */
#include "platform/VersionRecord.h"

#include "BuildVersion.h"

namespace brindlex {

namespace {
const QString kFallbackFileVersion = QStringLiteral("1.0.0.0");
}

VersionRecord VersionRecord::ofThisProgram()
{
    // Chinese (Simplified), code page 936, as the program has always declared.
    const Translation translation{0x0804, 936};
    VersionRecord record;
    record.translations.append(translation);
    record.stringTables.insert(stringTableName(translation),
                               {{QStringLiteral("FileVersion"), QStringLiteral(BRINDLEX_FILE_VERSION)},
                                {QStringLiteral("InternalName"), QStringLiteral(BRINDLEX_INTERNAL_NAME)},
                                {QStringLiteral("ProductName"), QStringLiteral(BRINDLEX_PRODUCT_TITLE)}});
    return record;
}

QString stringTableName(const VersionRecord::Translation& translation)
{
    // Each field is padded to four lower-case hex digits, so language 0x0804 and code page 936
    // (0x3a8) give "080403a8".
    return QStringLiteral("%1%2")
        .arg(translation.language, 4, 16, QLatin1Char('0'))
        .arg(translation.codePage, 4, 16, QLatin1Char('0'));
}

VersionStrings ReadVersionStrings(const VersionRecord* record)
{
    // The fallbacks stand when the record is null, has no translations or lacks the table; each
    // string is also kept separately when absent.
    VersionStrings result{kFallbackFileVersion, QString()};
    if (record == nullptr || record->translations.isEmpty())
        return result;
    // Only the first translation entry is looked up; any later ones are ignored.
    const auto table = record->stringTables.constFind(stringTableName(record->translations.first()));
    if (table == record->stringTables.constEnd())
        return result;
    if (const auto v = table->constFind(QStringLiteral("FileVersion")); v != table->constEnd())
        result.fileVersion = *v;
    if (const auto n = table->constFind(QStringLiteral("InternalName")); n != table->constEnd())
        result.internalName = *n;
    return result;
}

} // namespace brindlex
