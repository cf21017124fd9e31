#include "controls/PublishedProperties.h"

#include "controls/ColorBox.h"
#include "controls/FlashPlayer.h"
#include "controls/MovieFilesLink.h"
#include "controls/Image.h"
#include "controls/Label.h"
#include "controls/LabeledEdit.h"
#include "controls/MovieListView.h"
#include "controls/TabSheet.h"
#include "controls/ToolTip.h"
#include "controls/URLLabel.h"
#include "platform/CommonDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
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

template <typename Widget>
QString kind()
{
    return QString::fromLatin1(Widget::staticMetaObject.className());
}

// What every control publishes: its hint, and the properties that take no text.
void publishControl(PropertyTable& table, const QString& kind)
{
    table.publish(kind, textProperty<QWidget>(
                            "Hint", [](const QWidget& w) { return w.toolTip(); },
                            [](QWidget& w, const QString& v) { setPlainToolTip(w, v); }));
    for (const char* name : {"Font", "Width", "Height", "Left", "Top", "Enabled", "Visible"})
        table.publish(kind, otherProperty(name));
}

// A button's or check box's caption is its text.
void publishButton(PropertyTable& table, const QString& kind)
{
    publishControl(table, kind);
    table.publish(kind, textProperty<QAbstractButton>(
                            "Caption", [](const QAbstractButton& w) { return w.text(); },
                            [](QAbstractButton& w, const QString& v) { w.setText(v); }));
}

} // namespace

void publishWidgetProperties(PropertyTable& table, const QString& windowClass)
{
    // Every kind of component the window's design holds is published on its own
    // class, never on a Qt base class: the picture is a QLabel underneath but
    // has no caption, and Qt's own children of a control (the tab bar's scroll
    // buttons are tool buttons) belong to no published kind.

    // The window: its caption is its title.
    publishControl(table, windowClass);
    table.publish(windowClass, textProperty<QWidget>(
                                   "Caption", [](const QWidget& w) { return w.windowTitle(); },
                                   [](QWidget& w, const QString& v) { w.setWindowTitle(v); }));

    // Pages and the page control.
    publishControl(table, kind<QTabWidget>());
    publishControl(table, kind<TTabSheet>());
    table.publish(kind<TTabSheet>(), textProperty<TTabSheet>(
                                         "Caption", [](const TTabSheet& w) { return w.caption(); },
                                         [](TTabSheet& w, const QString& v) { w.setCaption(v); }));

    // Labels, and through them static texts and link labels; a label resizes to its new caption.
    publishControl(table, kind<TLabel>());
    table.publish(kind<TLabel>(), textProperty<TLabel>(
                                      "Caption", [](const TLabel& w) { return w.text(); },
                                      [](TLabel& w, const QString& v) { w.setText(v); }));
    table.publish(kind<TURLLabel>(), textProperty<TURLLabel>(
                                         "URL", [](const TURLLabel& w) { return w.url(); },
                                         [](TURLLabel& w, const QString& v) { w.setUrl(v); }));
    table.publish(kind<TURLLabel>(), otherProperty("LinkColor"));
    table.publish(kind<TURLLabel>(), otherProperty("Decoration"));

    // The picture: a hint, no caption.
    publishControl(table, kind<TImage>());
    table.publish(kind<TImage>(), otherProperty("Picture"));

    publishButton(table, kind<QPushButton>());
    publishButton(table, kind<QCheckBox>());
    publishControl(table, kind<QGroupBox>());
    table.publish(kind<QGroupBox>(), textProperty<QGroupBox>(
                                         "Caption", [](const QGroupBox& w) { return w.title(); },
                                         [](QGroupBox& w, const QString& v) { w.setTitle(v); }));
    publishControl(table, kind<QProgressBar>());
    publishControl(table, kind<TMovieListView>());
    publishControl(table, kind<FlashPlayer>());
    publishControl(table, kind<MovieFilesLink>());

    // The labelled edit: its bound label is reached through EditLabel. Its text
    // is what the user typed, which no language file may replace.
    publishControl(table, kind<TLabeledEdit>());
    table.publish(kind<TLabeledEdit>(), otherProperty("Text"));
    {
        PublishedProperty editLabel;
        editLabel.name = QStringLiteral("EditLabel");
        editLabel.kind = PropertyKind::Component;
        editLabel.component = [](QObject* o) -> QObject* {
            auto* edit = qobject_cast<TLabeledEdit*>(o);
            return edit ? edit->editLabel() : nullptr;
        };
        table.publish(kind<TLabeledEdit>(), editLabel);
    }

    // Lists. The language list's items may be replaced (its selection stays);
    // the conversion queue is the user's and the colour list's entries are its
    // own, so a language file cannot replace them.
    publishControl(table, kind<QComboBox>());
    table.publish(kind<QComboBox>(), itemsProperty<QComboBox>([](const QComboBox& w, int i) { return w.itemText(i); }));
    table.publish(kind<QComboBox>(), integerProperty<QComboBox>(
                                         "ItemIndex", [](const QComboBox& w) { return w.currentIndex(); },
                                         [](QComboBox& w, int v) { w.setCurrentIndex(v); }));
    table.publish(kind<TColorBox>(), otherProperty("Items"));
    publishControl(table, kind<QListWidget>());
    table.publish(kind<QListWidget>(), otherProperty("Items"));
    table.publish(kind<QListWidget>(), integerProperty<QListWidget>(
                                           "ItemIndex", [](const QListWidget& w) { return w.currentRow(); },
                                           [](QListWidget& w, int v) { w.setCurrentRow(v); }));

    // The file dialogs.
    const QString dialog = kind<CommonDialog>();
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
