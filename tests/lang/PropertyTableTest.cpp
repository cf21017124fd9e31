/*
 * Tests PropertyTable's two lookups over the FixtureProperties table: find picks the property a
 * control's class or its nearest base publishes, with names matched case-insensitively, and
 * findOwnedComponent searches the object tree below a window for a component by name. The fixtures
 * are parented Qt objects, so each window owns and frees its children.
 */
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
    // The derived class's own entry hides the base entry, so the two pointers must differ.
    EXPECT_NE(baseCaption, ownCaption);
    // The combo box publishes no Caption of its own, so the lookup falls back to the base entry
    // and returns the very same pointer.
    EXPECT_EQ(table.find(&combo, u"CAPTION"), baseCaption);

    const PublishedProperty* items = table.find(&combo, u"iTeMs");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->kind, PropertyKind::StringList);
    // Items is only published for the combo box kind, not for the plain control it may derive
    // from.
    EXPECT_EQ(table.find(&control, u"Items"), nullptr);
    EXPECT_EQ(table.find(&combo, u"NoSuchProperty"), nullptr);
    EXPECT_EQ(table.find(&combo, u""), nullptr);
    // A bare QObject has no published kind, so no property is found for it, and a null object
    // returns null rather than failing.
    EXPECT_EQ(table.find(&unpublished, u"Caption"), nullptr);
    EXPECT_EQ(table.find(nullptr, u"Caption"), nullptr);
}

TEST(PropertyTable, FindsNamedComponentsAnywhereBelowTheWindow)
{
    FixtureProperties properties;
    const PropertyTable& table = properties.table;
    FixtureControl window(QStringLiteral("frmBrindlex"), nullptr);
    auto* page = new FixtureControl(QStringLiteral("tsAbout"), &window);
    auto* unnamed = new QObject(page);
    // The combo box sits under an unnamed plain QObject, so the search must go through objects
    // that are not components.
    auto* deep = new FixtureComboBox(QStringLiteral("cbLanguage"), unnamed);
    // Qt's own helpers hold real controls but are not components themselves.
    auto* viewport = new FixtureControl(QStringLiteral("qt_scrollarea_viewport"), &window);
    auto* inside = new FixtureControl(QStringLiteral("lvPlaylist"), viewport);
    // Named objects of no published kind (a layout, a tab bar's scroll button)
    // are not components either, yet may hold some.
    auto* layout = new QObject(&window);
    layout->setObjectName(QStringLiteral("layWindow"));
    auto* inLayout = new FixtureControl(QStringLiteral("btnAdd"), layout);
    auto* helper = new QObject(page);
    helper->setObjectName(QStringLiteral("ScrollLeftButton"));

    // Every name is matched case-insensitively, at any depth below the window.
    EXPECT_EQ(table.findOwnedComponent(&window, u"tsAbout"), page);
    EXPECT_EQ(table.findOwnedComponent(&window, u"CBLANGUAGE"), deep);
    EXPECT_EQ(table.findOwnedComponent(&window, u"lvplaylist"), inside);
    EXPECT_EQ(table.findOwnedComponent(&window, u"btnAdd"), inLayout);
    // The viewport and layout themselves are not returned, although the controls they contain are
    // found.
    EXPECT_EQ(table.findOwnedComponent(&window, u"qt_scrollarea_viewport"), nullptr);
    EXPECT_EQ(table.findOwnedComponent(&window, u"layWindow"), nullptr);
    EXPECT_EQ(table.findOwnedComponent(&window, u"ScrollLeftButton"), nullptr);
    // The window is not one of its own components, and an empty name matches nothing, even the
    // unnamed objects.
    EXPECT_EQ(table.findOwnedComponent(&window, u"frmBrindlex"), nullptr);
    EXPECT_EQ(table.findOwnedComponent(&window, u""), nullptr);
    EXPECT_EQ(table.findOwnedComponent(&window, u"missing"), nullptr);
    // The search only goes down from the given object, so the page cannot reach a control held
    // under the window's viewport.
    EXPECT_EQ(table.findOwnedComponent(page, u"lvPlaylist"), nullptr);

    EXPECT_TRUE(table.isComponent(deep)) << "a kind derived from a published kind";
    EXPECT_FALSE(table.isComponent(helper));
    EXPECT_FALSE(table.isComponent(nullptr));
}

} // namespace
} // namespace brindlex
