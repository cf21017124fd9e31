#pragma once

// The per-user settings store: the stand-in for the registry's current-user
// hive. Key paths keep their registry form ("Software\Brindlex"); the store is
// one INI file under the user's XDG config folder, one section per key.

#include <QString>
#include <optional>

namespace brindlex {

class SettingsStore {
public:
    // <XDG config home>/Brindlex/registry.ini
    [[nodiscard]] static QString defaultFilePath();

    SettingsStore();                       // at defaultFilePath(), looked up now
    explicit SettingsStore(QString filePath);

    [[nodiscard]] const QString& filePath() const { return m_filePath; }

    // Opens the key, creating it (and the store) when missing. False when it
    // cannot be created.
    bool openOrCreateKey(const QString& keyPath) const;
    [[nodiscard]] bool keyExists(const QString& keyPath) const;
    // nullopt when the key or the value is missing.
    [[nodiscard]] std::optional<QString> readString(const QString& keyPath, const QString& valueName) const;
    // Creates the key when missing. False when the store refuses the write.
    bool writeString(const QString& keyPath, const QString& valueName, const QString& value) const;

private:
    QString m_filePath;
};

} // namespace brindlex
