#include "lang/InterLang.h"

#include "lang/FileNamePattern.h"
#include "lang/LanguageText.h"
#include "lang/SeparatedItems.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <algorithm>

#include <memory>

namespace brindlex {

namespace {

const QString kInfo = QStringLiteral("Info");
const QString kFont = QStringLiteral("Font");
const QString kMessages = QStringLiteral("Messages");
const QString kFileLocate = QStringLiteral("FileLocate");

// The face name field of the system's font record holds 31 characters.
constexpr qsizetype kMaxFaceName = 31;

QString cutFaceName(const QString& name)
{
    if (name.size() <= kMaxFaceName)
        return name;
    qsizetype size = kMaxFaceName;
    // When the 31st unit is a high surrogate the cut falls one unit earlier, so a pair at units 31
    // and 32 leaves 30 units.
    if (name[size - 1].isHighSurrogate())
        --size; // keep whole characters
    return name.first(size);
}

// Splits `rest` at its first "." into the segment before it and the rest after
// it, both without blanks around them. False when there is no ".".
bool takeSegment(QStringView& rest, QStringView& segment)
{
    const qsizetype dot = rest.indexOf(u'.');
    if (dot < 0)
        return false;
    segment = trimBlanks(rest.first(dot));
    rest = trimBlanks(rest.sliced(dot + 1));
    return true;
}

// The names of the entries that `pattern` (a folder and a name pattern) matches,
// every kind of entry included, as the folder lists them.
QStringList matchingEntries(const QString& pattern)
{
    const qsizetype slash = pattern.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QStringLiteral(".") : pattern.first(slash + 1);
    const QString namePattern = pattern.sliced(slash + 1);

    QStringList found;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        if (matchesFileNamePattern(entries.fileName(), namePattern))
            found.append(entries.fileName());
    }
    return found;
}

} // namespace

TInterLang::TInterLang(QObject* owner, const PropertyTable& properties, SettingsStore store)
    : QObject(owner), m_properties(properties), m_store(std::move(store))
{
}

TInterLang::~TInterLang()
{
    if (m_appReg.isEmpty())
        return;
    // The last act of the program: there is nobody left to tell of a failure.
    try {
        m_store.openOrCreateKey(m_appReg);
        m_store.writeString(m_appReg, QStringLiteral("SelLng"), m_lngFile);
    } catch (...) {
    }
}

void TInterLang::setSeparator(const QString& separator)
{
    // Only the blank test trims: " ; " is stored with its blanks, while "" or "  " becomes ",".
    m_separator = trimBlanks(separator).isEmpty() ? QStringLiteral(",") : separator;
}

void TInterLang::ScanLanguages()
{
    const QString fileNames = m_appName + QStringLiteral("-???.lng");
    // Each name with the path it is read under: a user's file replaces the program's.
    QMap<QString, QString> found;
    for (const QString& name : matchingEntries(m_lngPath + fileNames))
        found.insert(name, m_lngPath + name);
    if (!m_userLngPath.isEmpty()) {
        // Keys are exact names, so the user's folder, scanned second, replaces the path for an
        // equal name; names differing only in case stay two entries.
        for (const QString& name : matchingEntries(m_userLngPath + fileNames))
            found.insert(name, m_userLngPath + name);
    }
    QStringList names = found.keys();
    // Linux folders list in hash order, which differs from machine to machine;
    // the list comes in the order the original platform's folders keep.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return fileNameLess(a, b); });
    for (const QString& name : names) {
        // An unreadable file, or one without Info Language, is listed as "Unknown"; both lists
        // grow in step, so one index names the same file in each.
        const LanguageText text = LanguageText::load(found.value(name));
        m_languageNames.append(text.readString(kInfo, QStringLiteral("Language"), QStringLiteral("Unknown")));
        m_languageFiles.append(name);
    }
}

QString TInterLang::currentFilePath() const
{
    if (!m_userLngPath.isEmpty() && !m_lngFile.isEmpty() && QFileInfo::exists(m_userLngPath + m_lngFile))
        return m_userLngPath + m_lngFile;
    // LngPath is the fallback even when the file is missing there; lookups then give their
    // defaults.
    return m_lngPath + m_lngFile;
}

void TInterLang::ApplyLanguage(QObject* window)
{
    if (window == nullptr)
        return;
    // With no LngFile, an empty text gives every default: ResetFont 0, so no font is set, and no
    // lines are applied.
    const LanguageText text = m_lngFile.isEmpty() ? LanguageText() : LanguageText::load(currentFilePath());

    const bool resetFont = text.readNumber(kFont, QStringLiteral("ResetFont"), 0) != 0;
    FontRequest font;
    font.faceName = cutFaceName(text.readString(kFont, QStringLiteral("FontName"), QString()));
    font.pointSize = text.readNumber(kFont, QStringLiteral("FontSize"), 8);
    // Only the low byte is kept: "$186" reads as 390, giving 134.
    font.charSet = text.readNumber(kFont, QStringLiteral("CharSet"), 1) & 0xFF;
    const QList<LanguageText::Line> lines = text.sectionLines(window->objectName());

    // The font is applied before any line, and the lines follow the section's file order.
    if (resetFont)
        m_properties.applyWindowFont(window, font);
    for (const LanguageText::Line& line : lines)
        ApplyPropertyLine(window, line.name, line.value);
}

TInterLang::LineResult TInterLang::ApplyPropertyLine(QObject* window, const QString& path, const QString& value)
{
    QStringView rest = trimBlanks(path);
    if (rest.isEmpty() || window == nullptr)
        return LineResult::Ignored;

    // Example: "OkButton.Caption" finds OkButton among the window's owned components and assigns
    // Caption on it; "Caption" alone is assigned on the window; each middle segment must be a
    // Component property.
    QObject* current = window;
    QStringView segment;
    if (takeSegment(rest, segment)) {
        current = m_properties.findOwnedComponent(window, segment);
        if (current == nullptr)
            return LineResult::Ignored;
    }
    while (takeSegment(rest, segment)) {
        const PublishedProperty* property = m_properties.find(current, segment);
        if (property == nullptr || property->kind != PropertyKind::Component || !property->component)
            return LineResult::Ignored;
        current = property->component(current);
        if (current == nullptr)
            return LineResult::Ignored;
    }

    if (value.isEmpty())
        return LineResult::Ignored; // an empty value never clears a text
    // rest is now the property name; a path ending in "." leaves it empty, and the line is
    // ignored.
    return AssignPropertyValue(current, rest.toString(), value);
}

TInterLang::LineResult TInterLang::AssignPropertyValue(QObject* object, const QString& name, const QString& value)
{
    if (object == nullptr || name.isEmpty())
        return LineResult::Ignored;
    const PublishedProperty* property = m_properties.find(object, name);
    if (property == nullptr)
        return LineResult::Ignored;

    switch (property->kind) {
    case PropertyKind::Text:
        if (!property->writeText)
            return LineResult::Ignored;
        property->writeText(object, value);
        return LineResult::Applied;
    case PropertyKind::StringList: {
        if (!property->writeItems)
            return LineResult::Ignored;
        // Replacing the items moves the selection; the owner keeps its place.
        const PublishedProperty* itemIndex = m_properties.find(object, u"ItemIndex");
        // The index is saved only when ItemIndex is an Integer property with both a reader and a
        // writer; otherwise the selection is left as the item writer leaves it.
        const bool keepIndex = itemIndex != nullptr && itemIndex->kind == PropertyKind::Integer
            && itemIndex->readInteger && itemIndex->writeInteger;
        const int savedIndex = keepIndex ? itemIndex->readInteger(object) : 0;
        property->writeItems(object, splitSeparatedItems(value, m_separator));
        if (keepIndex)
            itemIndex->writeInteger(object, savedIndex);
        return LineResult::Applied;
    }
    // These kinds are never written from a language file; such lines count as ignored.
    case PropertyKind::Component:
    case PropertyKind::Integer:
    case PropertyKind::Other:
        break;
    }
    return LineResult::Ignored;
}

QString TInterLang::GetMessageText(const QString& key) const
{
    if (m_lngFile.isEmpty())
        return key;
    // Each call loads and decodes the file again, so the LngFile current at that moment answers.
    return LanguageText::load(currentFilePath()).readString(kMessages, key, key);
}

MessageLookup TInterLang::messageSnapshot() const
{
    if (m_lngFile.isEmpty())
        return [](const QString& key) { return key; };
    // Loaded once and shared by every copy of the lookup: a later change of LngFile or of the file
    // on disk does not reach it.
    auto text = std::make_shared<const LanguageText>(LanguageText::load(currentFilePath()));
    return [text](const QString& key) { return text->readString(kMessages, key, key); };
}

QString TInterLang::GetLocatedFile(const QString& key) const
{
    if (m_lngFile.isEmpty())
        return QString();
    return LanguageText::load(currentFilePath()).readString(kFileLocate, key, QString());
}

} // namespace brindlex
