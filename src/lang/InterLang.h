#pragma once

// TInterLang: the language manager. It finds the language files beside the
// program (and in the user's own language folder), translates a window by assigning the texts of a language file to
// its components by name, answers message lookups by key, and remembers the
// chosen file in the settings store when it is destroyed.

#include "platform/MessageLookup.h"
#include "lang/PropertyTable.h"
#include "platform/SettingsStore.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace brindlex {

class TInterLang : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString LngFile READ lngFile WRITE setLngFile)
    Q_PROPERTY(QString Separator READ separator WRITE setSeparator)
    Q_PROPERTY(QString LngPath READ lngPath WRITE setLngPath)
    Q_PROPERTY(QString AppName READ appName WRITE setAppName)
    Q_PROPERTY(QString AppReg READ appReg WRITE setAppReg)

public:
    // `properties` must outlive the manager.
    TInterLang(QObject* owner, const PropertyTable& properties, SettingsStore store = SettingsStore());
    // Writes SelLng := LngFile under AppReg (nothing when AppReg is empty).
    ~TInterLang() override;

    [[nodiscard]] QString lngFile() const { return m_lngFile; }
    void setLngFile(const QString& file) { m_lngFile = file; }
    [[nodiscard]] QString separator() const { return m_separator; }
    // An empty or all-blank separator becomes ",".
    void setSeparator(const QString& separator);
    [[nodiscard]] QString lngPath() const { return m_lngPath; }
    void setLngPath(const QString& path) { m_lngPath = path; }
    [[nodiscard]] QString appName() const { return m_appName; }
    void setAppName(const QString& name) { m_appName = name; }
    [[nodiscard]] QString appReg() const { return m_appReg; }
    void setAppReg(const QString& key) { m_appReg = key; }
    // The user's own language folder, ending with '/' (empty: none). Its files
    // join the program's in one list, and one with the same name as a file in
    // LngPath takes that file's place: an installed program's folder cannot be
    // written, so a user's translation or correction goes here.
    [[nodiscard]] QString userLngPath() const { return m_userLngPath; }
    void setUserLngPath(const QString& path) { m_userLngPath = path; }

    [[nodiscard]] const QStringList& languageNames() const { return m_languageNames; }
    [[nodiscard]] const QStringList& languageFiles() const { return m_languageFiles; }

    // Appends one entry per file matching AppName + "-???.lng" in LngPath or
    // the user's folder (the user's file when both hold the name), in
    // file-name order without regard to case (fileNameLess).
    void ScanLanguages();
    // Applies the current language file's Font section and window section.
    // An error raised by a control ends it at that line and goes on to the caller.
    void ApplyLanguage(QObject* window);

    enum class LineResult { Applied, Ignored };
    // Applies one window-section line; says whether it reached a property.
    LineResult ApplyPropertyLine(QObject* window, const QString& path, const QString& value);
    LineResult AssignPropertyValue(QObject* object, const QString& name, const QString& value);

    // The Messages value of `key`; the key itself when there is none.
    [[nodiscard]] QString GetMessageText(const QString& key) const;
    // GetMessageText as a lookup for code that knows no language manager; it
    // answers in the language current at each call.
    // The messages of the language chosen now, kept by the lookup itself: for
    // work on another thread, which must not ask the language manager.
    [[nodiscard]] MessageLookup messageSnapshot() const;
    [[nodiscard]] MessageLookup messageLookup() const
    {
        return [this](const QString& key) { return GetMessageText(key); };
    }
    // The FileLocate value of `key`; empty when there is none.
    [[nodiscard]] QString GetLocatedFile(const QString& key) const;

    // The user's folder + LngFile when that file is there, else LngPath + LngFile.
    [[nodiscard]] QString currentFilePath() const;

private:
    const PropertyTable& m_properties;
    SettingsStore m_store;
    QString m_lngFile;
    QString m_separator = QStringLiteral(",");
    QString m_lngPath;
    QString m_appName;
    QString m_appReg;
    QString m_userLngPath;
    QStringList m_languageNames;
    QStringList m_languageFiles;
};

} // namespace brindlex
