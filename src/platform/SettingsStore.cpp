#include "platform/SettingsStore.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// The store is an INI file: one section per key path, named exactly as the
// path is given ("Software\Brindlex"), one line per string value. Section and
// value names match without regard to ASCII case, as registry names do. A
// value is written between double quotes, so that its own blanks and quotes
// come back as they were; the text is UTF-8.

namespace brindlex {

namespace {

QByteArray quoted(const QByteArray& value)
{
    return '"' + value + '"';
}

bool makeFolderFor(const QString& filePath)
{
    return QDir().mkpath(QFileInfo(filePath).absolutePath());
}

bool canBeName(const QByteArray& name)
{
    return !name.contains('\r') && !name.contains('\n') && !name.contains('\0');
}

} // namespace

QString SettingsStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Brindlex/registry.ini");
}

SettingsStore::SettingsStore() : m_filePath(defaultFilePath()) {}

SettingsStore::SettingsStore(QString filePath) : m_filePath(std::move(filePath)) {}

bool SettingsStore::openOrCreateKey(const QString& keyPath) const
{
    const QByteArray section = keyPath.toUtf8();
    if (!canBeName(section))
        return false;
    std::optional<IniDocument> document = IniDocument::loadForUpdate(m_filePath);
    if (!document)
        return false;
    if (document->hasSection(section))
        return true;
    document->ensureSection(section);
    if (!document->hasSection(section)) // a path the file format cannot name
        return false;
    return makeFolderFor(m_filePath) && document->save(m_filePath);
}

bool SettingsStore::keyExists(const QString& keyPath) const
{
    return IniDocument::load(m_filePath).hasSection(keyPath.toUtf8());
}

std::optional<QString> SettingsStore::readString(const QString& keyPath, const QString& valueName) const
{
    const std::optional<QByteArray> value = IniDocument::load(m_filePath).value(keyPath.toUtf8(), valueName.toUtf8());
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(*value);
}

bool SettingsStore::writeString(const QString& keyPath, const QString& valueName, const QString& value) const
{
    const QByteArray section = keyPath.toUtf8();
    const QByteArray name = valueName.toUtf8();
    const QByteArray bytes = value.toUtf8();
    // A line break would end the value's line, and the reader cuts long values:
    // such a value cannot come back as written, so it is refused.
    if (!canBeName(section) || !canBeName(name) || !canBeName(bytes) || bytes.size() > IniDocument::kMaxValueBytes)
        return false;
    std::optional<IniDocument> document = IniDocument::loadForUpdate(m_filePath);
    if (!document)
        return false;
    document->writeString(section, name, quoted(bytes));
    // Names the format cannot hold (one with "=", one that reads as a header)
    // would land somewhere else: refuse rather than store it wrongly.
    if (document->value(section, name) != bytes)
        return false;
    return makeFolderFor(m_filePath) && document->save(m_filePath);
}

} // namespace brindlex
