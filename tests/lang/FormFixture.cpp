#include "FormFixture.h"

#include "platform/AppError.h"

namespace brindlex::test {

namespace {

// Builds a Text property backed by a QString member of T; both callbacks static_cast the object to
// T, so the property belongs under T's class name.
template <typename T>
PublishedProperty textProperty(const QString& name, QString T::*field)
{
    PublishedProperty property;
    property.name = name;
    property.kind = PropertyKind::Text;
    property.readText = [field](const QObject* object) { return static_cast<const T*>(object)->*field; };
    property.writeText = [field](QObject* object, const QString& text) { static_cast<T*>(object)->*field = text; };
    return property;
}

// Has kind Other and no callbacks, so the table knows names such as Width or Font but the manager
// has no text writer to call; the tests expect those lines to be ignored.
PublishedProperty otherProperty(const QString& name)
{
    PublishedProperty property;
    property.name = name;
    property.kind = PropertyKind::Other;
    return property;
}

} // namespace

FixtureControl::FixtureControl(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
}

FixtureLabeledEdit::FixtureLabeledEdit(const QString& name, QObject* parent, bool withLabel)
    : FixtureControl(name, parent)
{
    if (withLabel)
        editLabel = new FixtureControl(QString(), this); // reached only through EditLabel
}

// Replacing the items resets the selection to -1, so a caller that wants the old selection must
// read ItemIndex first and write it back afterwards; the tests expect it back at 1.
void FixtureComboBox::setItems(const QStringList& newItems)
{
    items = newItems;
    itemIndex = -1;
}

FixtureDialog::FixtureDialog(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
}

FixtureProperties::FixtureProperties()
{
    const QString control = QString::fromLatin1(FixtureControl::staticMetaObject.className());
    PublishedProperty caption;
    caption.name = QStringLiteral("Caption");
    caption.kind = PropertyKind::Text;
    caption.readText = [](const QObject* object) { return static_cast<const FixtureControl*>(object)->caption; };
    // Unlike the Hint writer, this one logs every assignment in captionHistory, which lets tests
    // count how often a line reached the control.
    caption.writeText = [](QObject* object, const QString& text) {
        auto* c = static_cast<FixtureControl*>(object);
        c->caption = text;
        c->captionHistory.append(text);
    };
    table.publish(control, caption);
    table.publish(control, textProperty(QStringLiteral("Hint"), &FixtureControl::hint));
    table.publish(control, otherProperty(QStringLiteral("Width")));
    table.publish(control, otherProperty(QStringLiteral("Font")));

    PublishedProperty editLabel;
    editLabel.name = QStringLiteral("EditLabel");
    editLabel.kind = PropertyKind::Component;
    // The callback returns the bound label, or nullptr for an edit built without one; the tests
    // expect a path through a null component to be ignored.
    editLabel.component = [](QObject* object) -> QObject* { return static_cast<FixtureLabeledEdit*>(object)->editLabel; };
    table.publish(QString::fromLatin1(FixtureLabeledEdit::staticMetaObject.className()), editLabel);

    const QString combo = QString::fromLatin1(FixtureComboBox::staticMetaObject.className());
    PublishedProperty comboItems;
    comboItems.name = QStringLiteral("Items");
    comboItems.kind = PropertyKind::StringList;
    comboItems.readItems = [](const QObject* object) { return static_cast<const FixtureComboBox*>(object)->items; };
    comboItems.writeItems = [](QObject* object, const QStringList& items) { static_cast<FixtureComboBox*>(object)->setItems(items); };
    table.publish(combo, comboItems);
    PublishedProperty itemIndex;
    itemIndex.name = QStringLiteral("ItemIndex");
    itemIndex.kind = PropertyKind::Integer;
    itemIndex.readInteger = [](const QObject* object) { return static_cast<const FixtureComboBox*>(object)->itemIndex; };
    itemIndex.writeInteger = [](QObject* object, int index) { static_cast<FixtureComboBox*>(object)->itemIndex = index; };
    table.publish(combo, itemIndex);

    PublishedProperty listItems;
    listItems.name = QStringLiteral("Items");
    listItems.kind = PropertyKind::StringList;
    listItems.readItems = [](const QObject* object) { return static_cast<const FixtureItemList*>(object)->items; };
    listItems.writeItems = [](QObject* object, const QStringList& items) { static_cast<FixtureItemList*>(object)->items = items; };
    table.publish(QString::fromLatin1(FixtureItemList::staticMetaObject.className()), listItems);

    const QString dialog = QString::fromLatin1(FixtureDialog::staticMetaObject.className());
    table.publish(dialog, textProperty(QStringLiteral("Title"), &FixtureDialog::title));
    table.publish(dialog, textProperty(QStringLiteral("Filter"), &FixtureDialog::filter));

    // Copies caption, reader included, and replaces only the writer: "reject" throws AppError
    // before any field changes, and any other text sets caption without adding to captionHistory.
    PublishedProperty strictCaption = caption;
    strictCaption.writeText = [](QObject* object, const QString& text) {
        if (text == QStringLiteral("reject"))
            throw AppError(QStringLiteral("rejected"));
        static_cast<FixtureControl*>(object)->caption = text;
    };
    table.publish(QString::fromLatin1(FixtureStrictControl::staticMetaObject.className()), strictCaption);

    table.setFontHandler([this](QObject*, const FontRequest& request) { fontRequests.append(request); });
}

FixtureForm::FixtureForm()
{
    // The window starts with a caption of its own, so a test can tell an applied Caption line from
    // none.
    window.caption = QStringLiteral("built-in");
    tsAbout = new FixtureControl(QStringLiteral("tsAbout"), &window);
    lblVer = new FixtureControl(QStringLiteral("lblVer"), tsAbout);
    lblProdName = new FixtureControl(QStringLiteral("lblProdName"), tsAbout);
    lblProdName->caption = QStringLiteral("Brindlex");
    gbLanguage = new FixtureControl(QStringLiteral("gbLanguage"), tsAbout);
    cbLanguage = new FixtureComboBox(QStringLiteral("cbLanguage"), gbLanguage);
    cbLanguage->items = {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
    // Three items with the second selected: after an Items line of two entries the tests still
    // expect index 1.
    cbLanguage->itemIndex = 1;
    lbQueue = new FixtureItemList(QStringLiteral("lbQueue"), &window);
    ledConvDest = new FixtureLabeledEdit(QStringLiteral("ledConvDest"), &window);
    // Built without a label, so an EditLabel path through it has no component to reach.
    ledNoLabel = new FixtureLabeledEdit(QStringLiteral("ledNoLabel"), &window, false);
    btnAdd = new FixtureControl(QStringLiteral("btnAdd"), &window);
    btnStrict = new FixtureStrictControl(QStringLiteral("btnStrict"), &window);
    openEXEFlash = new FixtureDialog(QStringLiteral("OpenEXEFlash"), &window);
}

QString FixtureForm::snapshot() const
{
    QStringList parts;
    // findChildren searches the whole tree below the window but not the window itself. Nested
    // controls and the bound label are therefore included. The window caption, the list fields and
    // the dialog, which is not a FixtureControl, are appended afterwards.
    for (const FixtureControl* c : window.findChildren<FixtureControl*>())
        parts << c->objectName() << c->caption << c->hint << QString::number(c->width);
    parts << window.caption << cbLanguage->items << QString::number(cbLanguage->itemIndex) << lbQueue->items
          << openEXEFlash->title << openEXEFlash->filter;
    return parts.join(u'|');
}

} // namespace brindlex::test
