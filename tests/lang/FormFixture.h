#pragma once

// A small stand-in for the main window: plain objects with the names and the
// published properties a language file addresses, so the language manager can
// be driven without a widget.

#include "lang/PropertyTable.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace brindlex::test {

class FixtureControl : public QObject {
    Q_OBJECT
public:
    FixtureControl(const QString& name, QObject* parent);

    QString caption;
    QStringList captionHistory; // every assignment, in order
    QString hint;
    int width = 75;
};

class FixtureWindow : public FixtureControl {
    Q_OBJECT
public:
    using FixtureControl::FixtureControl;
};

// A labelled edit: its bound label is reached through the EditLabel property.
class FixtureLabeledEdit : public FixtureControl {
    Q_OBJECT
public:
    FixtureLabeledEdit(const QString& name, QObject* parent, bool withLabel = true);

    FixtureControl* editLabel = nullptr;
};

// A drop-down list: replacing the items drops the selection, as real lists do.
class FixtureComboBox : public FixtureControl {
    Q_OBJECT
public:
    using FixtureControl::FixtureControl;
    void setItems(const QStringList& newItems);

    QStringList items;
    int itemIndex = -1;
};

// A list with items but no ItemIndex.
class FixtureItemList : public FixtureControl {
    Q_OBJECT
public:
    using FixtureControl::FixtureControl;

    QStringList items;
};

class FixtureDialog : public QObject {
    Q_OBJECT
public:
    FixtureDialog(const QString& name, QObject* parent);

    QString title;
    QString filter;
};

// Publishes its own Caption, which rejects the text "reject" by throwing.
class FixtureStrictControl : public FixtureControl {
    Q_OBJECT
public:
    using FixtureControl::FixtureControl;
};

// The published properties of the fixture classes, with a font handler that
// records what it is asked for.
class FixtureProperties {
public:
    FixtureProperties();

    PropertyTable table;
    QList<FontRequest> fontRequests;
};

// The main window's controls that the worked language-file examples address.
struct FixtureForm {
    FixtureForm();

    // Every text of the form, to show that an ignored line changed nothing.
    [[nodiscard]] QString snapshot() const;

    FixtureWindow window{QStringLiteral("frmBrindlex"), nullptr};
    FixtureControl* tsAbout;
    FixtureControl* lblVer;
    FixtureControl* lblProdName;
    FixtureControl* gbLanguage;
    FixtureComboBox* cbLanguage;
    FixtureItemList* lbQueue;
    FixtureLabeledEdit* ledConvDest;
    FixtureLabeledEdit* ledNoLabel;
    FixtureControl* btnAdd;
    FixtureStrictControl* btnStrict;
    FixtureDialog* openEXEFlash;
};

} // namespace brindlex::test
