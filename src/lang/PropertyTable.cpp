/*
 * Keeps, for each Qt class name, the properties a language file may address, and resolves names
 * against objects by walking their meta-object chain from the most derived class upward. Names are
 * lower-cased, so letter case never matters. Component search runs depth-first over a window's
 * object tree. The font handler is a stored callback that applyWindowFont invokes when one is set.
 */
#include "lang/PropertyTable.h"

#include <QMetaObject>
#include <QVariant>

namespace brindlex {

QObject* PropertyTable::findNamedBelow(QObject* parent, QStringView name) const
{
    // The search is depth-first in child order, so a match deep inside an earlier child wins over
    // a later sibling with the same name.
    for (QObject* child : parent->children()) {
        const QString& childName = child->objectName();
        // Qt's own helpers ("qt_scrollarea_viewport", the page control's
        // stack, ...) are not components, but the window's controls may sit
        // inside them.
        if (!childName.isEmpty() && !childName.startsWith(QLatin1String("qt_"))
            && childName.compare(name, Qt::CaseInsensitive) == 0 && isComponent(child))
            return child;
        // The search still descends into "qt_" helpers and non-components, so controls placed
        // inside them can be found.
        if (QObject* found = findNamedBelow(child, name))
            return found;
    }
    return nullptr;
}

void PropertyTable::publish(const QString& className, PublishedProperty property)
{
    // The key is lower-cased to match find's lower-cased lookup. Publishing the same name twice
    // for one class replaces the earlier entry.
    const QString key = property.name.toLower();
    m_classes[className].insert(key, std::move(property));
}

const PublishedProperty* PropertyTable::find(const QObject* object, QStringView name) const
{
    if (object == nullptr || name.isEmpty())
        return nullptr;
    const QString key = name.toString().toLower();
    const QVariant usersData = object->property(kUsersDataProperty);
    // When the object's users-data marker names this property, a shared entry of kind Other is
    // returned. It shadows whatever the class publishes, so the property takes no text.
    if (usersData.isValid() && usersData.toString().toLower() == key) {
        static const PublishedProperty kept{QStringLiteral("UsersData"), PropertyKind::Other};
        return &kept;
    }
    // The walk starts at the object's own class, so a derived class's entry wins over a base
    // class's entry with the same name.
    for (const QMetaObject* meta = object->metaObject(); meta != nullptr; meta = meta->superClass()) {
        const auto cls = m_classes.constFind(QString::fromLatin1(meta->className()));
        if (cls == m_classes.cend())
            continue;
        const auto property = cls->constFind(key);
        if (property != cls->cend())
            return &*property;
    }
    return nullptr;
}

bool PropertyTable::isComponent(const QObject* object) const
{
    if (object == nullptr)
        return false;
    for (const QMetaObject* meta = object->metaObject(); meta != nullptr; meta = meta->superClass())
        if (m_classes.contains(QString::fromLatin1(meta->className())))
            return true;
    return false;
}

QObject* PropertyTable::findOwnedComponent(QObject* window, QStringView name) const
{
    if (window == nullptr || name.isEmpty())
        return nullptr;
    return findNamedBelow(window, name);
}

void PropertyTable::setFontHandler(std::function<void(QObject* window, const FontRequest&)> handler)
{
    m_fontHandler = std::move(handler);
}

void PropertyTable::applyWindowFont(QObject* window, const FontRequest& request) const
{
    if (m_fontHandler)
        m_fontHandler(window, request);
}

} // namespace brindlex
