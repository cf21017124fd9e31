#include "controls/PublishedProperties.h"

#include "controls/Label.h"
#include "controls/LabeledEdit.h"
#include "controls/TabSheet.h"
#include "controls/URLLabel.h"
#include "platform/CommonDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>

namespace brindlex {

namespace {

// A text property read and written through one widget class's accessors.
template <typename Widget, typename Getter, typename Setter>
PublishedProperty textProperty(const char* name, Getter get, Setter set)
{
    PublishedProperty p;
    p.name = QLatin1String(name);
    p.kind = PropertyKind::Text;
    p.readText = [get](const QObject* o) {
        const auto* w = qobject_cast<const Widget*>(o);
        return w ? get(*w) : QString();
    };
    p.writeText = [set](QObject* o, const QString& value) {
        if (auto* w = qobject_cast<Widget*>(o))
            set(*w, value);
    };
    return p;
}

PublishedProperty otherProperty(const char* name)
{
    PublishedProperty p;
    p.name = QLatin1String(name);
    p.kind = PropertyKind::Other;
    return p;
}

// A list's items: read one by one, replaced all at once.
template <typename Widget, typename ItemText>
PublishedProperty itemsProperty(ItemText itemText)
{
    PublishedProperty p;
    p.name = QStringLiteral("Items");
    p.kind = PropertyKind::StringList;
    p.readItems = [itemText](const QObject* o) {
        QStringList items;
        if (const auto* w = qobject_cast<const Widget*>(o))
            for (int i = 0; i < w->count(); ++i)
                items << itemText(*w, i);
        return items;
    };
    p.writeItems = [](QObject* o, const QStringList& items) {
        if (auto* w = qobject_cast<Widget*>(o)) {
            w->clear();
            w->addItems(items);
        }
    };
    return p;
}

template <typename Widget, typename Getter, typename Setter>
PublishedProperty integerProperty(const char* name, Getter get, Setter set)
{
    PublishedProperty p;
    p.name = QLatin1String(name);
    p.kind = PropertyKind::Integer;
    p.readInteger = [get](const QObject* o) {
        const auto* w = qobject_cast<const Widget*>(o);
        return w ? get(*w) : -1;
    };
    p.writeInteger = [set](QObject* o, int value) {
        if (auto* w = qobject_cast<Widget*>(o))
            set(*w, value);
    };
    return p;
}

} // namespace

void publishWidgetProperties(PropertyTable& table, const QString& windowClass)
{
    const QString widget = QStringLiteral("QWidget");

    // Every control: its hint, and the published properties that take no text.
    table.publish(widget, textProperty<QWidget>(
                              "Hint", [](const QWidget& w) { return w.toolTip(); },
                              [](QWidget& w, const QString& v) { w.setToolTip(v); }));
    for (const char* name : {"Font", "Width", "Height", "Left", "Top", "Enabled", "Visible"})
        table.publish(widget, otherProperty(name));

    // Caption, by kind.
    table.publish(windowClass, textProperty<QWidget>(
                                   "Caption", [](const QWidget& w) { return w.windowTitle(); },
                                   [](QWidget& w, const QString& v) { w.setWindowTitle(v); }));
    table.publish(QStringLiteral("QLabel"), textProperty<QLabel>(
                                                "Caption", [](const QLabel& w) { return w.text(); },
                                                [](QLabel& w, const QString& v) {
                                                    // A TLabel resizes to its new text.
                                                    if (auto* label = qobject_cast<TLabel*>(&w))
                                                        label->setText(v);
                                                    else
                                                        w.setText(v);
                                                }));
    table.publish(QStringLiteral("QAbstractButton"), textProperty<QAbstractButton>(
                                                         "Caption", [](const QAbstractButton& w) { return w.text(); },
                                                         [](QAbstractButton& w, const QString& v) { w.setText(v); }));
    table.publish(QStringLiteral("QGroupBox"), textProperty<QGroupBox>(
                                                   "Caption", [](const QGroupBox& w) { return w.title(); },
                                                   [](QGroupBox& w, const QString& v) { w.setTitle(v); }));
    table.publish(QStringLiteral("brindlex::TTabSheet"), textProperty<TTabSheet>(
                                                             "Caption", [](const TTabSheet& w) { return w.caption(); },
                                                             [](TTabSheet& w, const QString& v) { w.setCaption(v); }));

    // Edits.
    table.publish(QStringLiteral("QLineEdit"), textProperty<QLineEdit>(
                                                   "Text", [](const QLineEdit& w) { return w.text(); },
                                                   [](QLineEdit& w, const QString& v) { w.setText(v); }));
    {
        PublishedProperty editLabel;
        editLabel.name = QStringLiteral("EditLabel");
        editLabel.kind = PropertyKind::Component;
        editLabel.component = [](QObject* o) -> QObject* {
            auto* edit = qobject_cast<TLabeledEdit*>(o);
            return edit ? edit->editLabel() : nullptr;
        };
        table.publish(QStringLiteral("brindlex::TLabeledEdit"), editLabel);
    }

    // Lists.
    table.publish(QStringLiteral("QComboBox"),
                  itemsProperty<QComboBox>([](const QComboBox& w, int i) { return w.itemText(i); }));
    table.publish(QStringLiteral("QComboBox"), integerProperty<QComboBox>(
                                                   "ItemIndex", [](const QComboBox& w) { return w.currentIndex(); },
                                                   [](QComboBox& w, int v) { w.setCurrentIndex(v); }));
    table.publish(QStringLiteral("QListWidget"),
                  itemsProperty<QListWidget>([](const QListWidget& w, int i) { return w.item(i)->text(); }));
    table.publish(QStringLiteral("QListWidget"), integerProperty<QListWidget>(
                                                     "ItemIndex", [](const QListWidget& w) { return w.currentRow(); },
                                                     [](QListWidget& w, int v) { w.setCurrentRow(v); }));
    // The colour list's entries are its own: a language file cannot replace them.
    table.publish(QStringLiteral("brindlex::TColorBox"), otherProperty("Items"));

    // The hyperlink label.
    table.publish(QStringLiteral("brindlex::TURLLabel"), textProperty<TURLLabel>(
                                                             "URL", [](const TURLLabel& w) { return w.url(); },
                                                             [](TURLLabel& w, const QString& v) { w.setUrl(v); }));
    table.publish(QStringLiteral("brindlex::TURLLabel"), otherProperty("LinkColor"));
    table.publish(QStringLiteral("brindlex::TURLLabel"), otherProperty("Decoration"));

    // The file dialogs.
    const QString dialog = QStringLiteral("brindlex::CommonDialog");
    table.publish(dialog, textProperty<CommonDialog>(
                              "Title", [](const CommonDialog& d) { return d.title(); },
                              [](CommonDialog& d, const QString& v) { d.setTitle(v); }));
    table.publish(dialog, textProperty<CommonDialog>(
                              "Filter", [](const CommonDialog& d) { return d.filter(); },
                              [](CommonDialog& d, const QString& v) { d.setFilter(v); }));
    table.publish(dialog, textProperty<CommonDialog>(
                              "DefaultExt", [](const CommonDialog& d) { return d.defaultExt(); },
                              [](CommonDialog& d, const QString& v) { d.setDefaultExt(v); }));

    table.setFontHandler(&applyFontRequest);
}

void applyFontRequest(QObject* window, const FontRequest& request)
{
    auto* w = qobject_cast<QWidget*>(window);
    if (!w)
        return;
    QFont font = w->font();
    if (!request.faceName.isEmpty())
        font.setFamily(request.faceName.left(31));
    if (request.pointSize > 0)
        font.setPointSize(request.pointSize);
    else if (request.pointSize < 0)
        font.setPixelSize(-request.pointSize);
    w->setFont(font);
    w->setProperty("CharSet", request.charSet & 0xFF);
}

const PropertyTable& publishedProperties()
{
    static const PropertyTable table = [] {
        PropertyTable t;
        publishWidgetProperties(t, QLatin1String(kMainWindowClass));
        return t;
    }();
    return table;
}

} // namespace brindlex
