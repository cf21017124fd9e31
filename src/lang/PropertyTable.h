#pragma once

// The published properties of the window's components, by name.
//
// Language files address controls as "component.property" paths. The table
// says, for each component kind (a class), which names a language file may use
// and what kind of value each holds; the GUI library fills it for its widgets,
// so that the language manager never needs a widget header. An object whose
// class is no published kind, nor derived from one, is no component: Qt's own
// children of a control (a tab bar's scroll buttons) and layouts stay out of
// reach of language files.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <vector>

namespace brindlex {

enum class PropertyKind {
    Text,       // a caption, hint, title, filter, ...
    Component,  // holds another component (a labelled edit's EditLabel)
    StringList, // a list of strings (a drop-down list's Items)
    Integer,    // ItemIndex
    Other       // published, but takes no text (numbers, fonts, ...)
};

// A dynamic property that marks one component as showing the user's data: its
// value names the published property that holds the data ("Caption" on the
// label that shows the open movie's path). A language file sets captions,
// hints and titles, never the user's data, so that property then takes no
// text; the component's other properties are published as for its kind.
inline constexpr char kUsersDataProperty[] = "brindlexUsersData";

struct PublishedProperty {
    QString name;
    PropertyKind kind = PropertyKind::Other;
    std::function<QString(const QObject*)> readText;
    std::function<void(QObject*, const QString&)> writeText;
    std::function<QObject*(QObject*)> component;                   // nullptr when it holds none
    std::function<QStringList(const QObject*)> readItems;
    std::function<void(QObject*, const QStringList&)> writeItems;
    std::function<int(const QObject*)> readInteger;
    std::function<void(QObject*, int)> writeInteger;
};

// What a language file's Font section asks of the window.
struct FontRequest {
    QString faceName; // empty: keep the face
    int pointSize = 8;
    int charSet = 1;  // the system's font character-set number, low 8 bits
};

class PropertyTable {
public:
    // Publishes `property` for objects whose class is, or inherits from, `className`
    // (the Qt meta-object class name, e.g. "QPushButton" or "brindlex::TURLLabel").
    void publish(const QString& className, PublishedProperty property);

    // The property of that name on the object's class or the nearest base class
    // that publishes it, compared without regard to letter case; nullptr when none.
    // The property kUsersDataProperty names on the object is of kind Other.
    [[nodiscard]] const PublishedProperty* find(const QObject* object, QStringView name) const;

    // Whether the object's class, or a class it derives from, is a published kind.
    [[nodiscard]] bool isComponent(const QObject* object) const;

    // A component owned by `window` (any named object below it whose kind is
    // published; Qt's own "qt_"-prefixed helpers do not count), compared
    // without regard to letter case. An empty name finds nothing.
    [[nodiscard]] QObject* findOwnedComponent(QObject* window, QStringView name) const;

    void setFontHandler(std::function<void(QObject* window, const FontRequest&)> handler);
    // Does nothing when no handler is set.
    void applyWindowFont(QObject* window, const FontRequest& request) const;

private:
    [[nodiscard]] QObject* findNamedBelow(QObject* parent, QStringView name) const;

    // class name -> (lower-cased property name -> property)
    QHash<QString, QHash<QString, PublishedProperty>> m_classes;
    std::function<void(QObject*, const FontRequest&)> m_fontHandler;
};

} // namespace brindlex
