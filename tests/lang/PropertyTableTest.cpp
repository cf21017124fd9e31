#include "FormFixture.h"
#include "lang/PropertyTable.h"

#include <gtest/gtest.h>

namespace brindlex {
namespace {

using test::FixtureComboBox;
using test::FixtureControl;
using test::FixtureProperties;
using test::FixtureStrictControl;

TEST(PropertyTable, FindsThePropertyOfTheNearestPublishingClass)
{
    FixtureProperties properties;
    const PropertyTable& table = properties.table;
    FixtureControl control(QStringLiteral("plain"), nullptr);
    FixtureStrictControl strict(QStringLiteral("strict"), nullptr);
    FixtureComboBox combo(QStringLiteral("combo"), nullptr);
    QObject unpublished;

    // The strict control publishes its own Caption over the base class's.
    const PublishedProperty* baseCaption = table.find(&control, u"Caption");
    const PublishedProperty* ownCaption = table.find(&strict, u"caption");
    ASSERT_NE(baseCaption, nullptr);
    ASSERT_NE(ownCaption, nullptr);
    EXPECT_NE(baseCaption, ownCaption);
    EXPECT_EQ(table.find(&combo, u"CAPTION"), baseCaption);

    const PublishedProperty* items = table.find(&combo, u"iTeMs");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->kind, PropertyKind::StringList);
    EXPECT_EQ(table.find(&control, u"Items"), nullptr);
    EXPECT_EQ(table.find(&combo, u"NoSuchProperty"), nullptr);
    EXPECT_EQ(table.find(&combo, u""), nullptr);
    EXPECT_EQ(table.find(&unpublished, u"Caption"), nullptr);
    EXPECT_EQ(table.find(nullptr, u"Caption"), nullptr);
}

TEST(PropertyTable, FindsNamedObjectsAnywhereBelowTheWindow)
{
    PropertyTable table;
    QObject window;
    window.setObjectName(QStringLiteral("frmBrindlex"));
    auto* page = new QObject(&window);
    page->setObjectName(QStringLiteral("tsAbout"));
    auto* unnamed = new QObject(page);
    auto* deep = new QObject(unnamed);
    deep->setObjectName(QStringLiteral("cbLanguage"));
    // Qt's own helpers hold real controls but are not components themselves.
    auto* viewport = new QObject(&window);
    viewport->setObjectName(QStringLiteral("qt_scrollarea_viewport"));
    auto* inside = new QObject(viewport);
    inside->setObjectName(QStringLiteral("lvPlaylist"));

    EXPECT_EQ(table.findOwnedComponent(&window, u"tsAbout"), page);
    EXPECT_EQ(table.findOwnedComponent(&window, u"CBLANGUAGE"), deep);
    EXPECT_EQ(table.findOwnedComponent(&window, u"lvplaylist"), inside);
    EXPECT_EQ(table.findOwnedComponent(&window, u"qt_scrollarea_viewport"), nullptr);
    EXPECT_EQ(table.findOwnedComponent(&window, u"frmBrindlex"), nullptr);
    EXPECT_EQ(table.findOwnedComponent(&window, u""), nullptr);
    EXPECT_EQ(table.findOwnedComponent(&window, u"missing"), nullptr);
    EXPECT_EQ(table.findOwnedComponent(page, u"lvPlaylist"), nullptr);
}

} // namespace
} // namespace brindlex
