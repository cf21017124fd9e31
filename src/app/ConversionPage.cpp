#include "app/ConversionPage.h"

#include "app/DropTarget.h"
#include "app/Main.h"
#include "projector/Conversion.h"
#include "projector/Layouts.h"
#include "platform/DesktopServices.h"
#include "platform/FileSystemName.h"
#include "ui_Main.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QSignalBlocker>

namespace brindlex {

namespace {

// Whether a folder is queued as a Mac OS X bundle: named like one, or holding
// a bundle's movie. A bundle without its movie is queued too, so that the
// conversion says why it has none; other folders are left out.
bool isBundleFolder(const QString& path)
{
    return path.endsWith(QLatin1String(".app"), Qt::CaseInsensitive) || FindMacAppMovie(path).has_value();
}

} // namespace

QStringList ConversionPage::queueEntries(const QStringList& paths)
{
    QStringList entries;
    for (const QString& path : paths) {
        const bool folder = fileStatus(path).isFolder;
        if (!folder || isBundleFolder(path))
            entries.append(folder ? path : ProjectorSourceFor(path));
    }
    return entries;
}

ConversionPage::ConversionPage(TfrmBrindlex& window) : QObject(&window), m_window(window)
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    // A click on the entry already selected changes no selection but is still a click.
    connect(ui.lbEXE2SWF, &QListWidget::itemSelectionChanged, this, m_window.guarded([this](auto&&...) { lbEXE2SWFClick(); }));
    connect(ui.lbEXE2SWF, &QListWidget::itemClicked, this, m_window.guarded([this](auto&&...) { lbEXE2SWFClick(); }));
    connect(ui.btnAddEXE, &QPushButton::clicked, this, m_window.guarded([this](auto&&...) { btnAddEXEClick(); }));
    connect(ui.btnDelEXE, &QPushButton::clicked, this, m_window.guarded([this](auto&&...) { btnDelEXEClick(); }));
    connect(ui.btnConvDest, &QPushButton::clicked, this, m_window.guarded([this](auto&&...) { btnConvDestClick(); }));
    connect(ui.ckbConvToOrig, &QCheckBox::clicked, this, m_window.guarded([this](auto&&...) { ckbConvToOrigClick(); }));
    connect(ui.btnEXE2SWF, &QPushButton::clicked, this, m_window.guarded([this](auto&&...) { btnEXE2SWFClick(); }));

    new DropTarget(
        {ui.lbEXE2SWF->viewport()}, m_window.desktop(),
        [](const QStringList& paths) { return !queueEntries(paths).isEmpty(); },
        [this](const QStringList& paths) { appendToQueue(queueEntries(paths)); });
}

void ConversionPage::lbEXE2SWFClick()
{
    QListWidget* list = m_window.ui().lbEXE2SWF;
    const QListWidgetItem* focused = list->currentItem();
    list->setToolTip(focused != nullptr ? focused->text() : QString());
}

void ConversionPage::btnAddEXEClick()
{
    QStringList chosen;
    // A bundle is reached by choosing its player or its movie inside it.
    if (m_window.desktop().runOpenDialog(*m_window.OpenEXEFlash, chosen))
        appendToQueue(queueEntries(chosen));
}

void ConversionPage::btnDelEXEClick()
{
    QListWidget* list = m_window.ui().lbEXE2SWF;
    {
        const QSignalBlocker quiet(list);
        for (int row = list->count() - 1; row >= 0; --row) {
            if (list->item(row)->isSelected())
                delete list->takeItem(row);
        }
    }
    list->setToolTip(QString());
}

void ConversionPage::btnConvDestClick()
{
    QString folder;
    if (!m_window.desktop().browseForFolder(m_window.context().lang->GetMessageText(QStringLiteral("SelConvDest")),
                                            folder))
        return;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    m_window.ui().ledConvDest->setText(folder);
}

void ConversionPage::ckbConvToOrigClick()
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    const bool besideSource = ui.ckbConvToOrig->isChecked();
    if (besideSource)
        ui.ledConvDest->clear();
    ui.ledConvDest->setEnabled(!besideSource);
    ui.btnConvDest->setEnabled(!besideSource);
}

void ConversionPage::btnEXE2SWFClick()
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    QListWidget* list = ui.lbEXE2SWF;
    if (list->count() > 0) {
        // Qt draws a range of 0 to 0 as a busy indicator that never stops; a
        // single entry gets the range 0 to 1 so that the bar looks at rest.
        ui.prgEXE2SWF->setMaximum(qMax(list->count() - 1, 1));
    }
    const TInterLang& lang = *m_window.context().lang;
    const MessageLookup messages = lang.messageLookup();
    const CopyProgress whileCopying = [](qint64, qint64) { repaintWindow(); };

    while (list->count() > 0) {
        const QString source = list->item(0)->text();
        const ConversionOptions options{destination(), ui.ckbDelOrig->isChecked()};
        // The entry leaves the queue and the bar steps also when the conversion fails.
        struct EntryDone {
            ConversionPage& page;
            ~EntryDone()
            {
                page.removeFirstEntry();
                page.stepProgress();
            }
        };
        {
            const EntryDone done{*this};
            (void)ConvertProjector(source, options, messages, whileCopying);
        }
        repaintWindow();
    }
    list->setToolTip(QString());
    ui.prgEXE2SWF->setValue(0);
}

void ConversionPage::appendToQueue(const QStringList& paths)
{
    m_window.ui().lbEXE2SWF->addItems(paths);
}

QString ConversionPage::destination() const
{
    const Ui::TfrmBrindlex& ui = m_window.ui();
    return ui.ckbConvToOrig->isChecked() ? QString() : ui.ledConvDest->text();
}

void ConversionPage::removeFirstEntry()
{
    QListWidget* list = m_window.ui().lbEXE2SWF;
    const QSignalBlocker quiet(list);
    delete list->takeItem(0);
}

// One step forward; past the maximum the bar starts again from its minimum.
void ConversionPage::stepProgress()
{
    QProgressBar* bar = m_window.ui().prgEXE2SWF;
    const int next = qMax(bar->value(), bar->minimum()) + 1;
    bar->setValue(next > bar->maximum() ? bar->minimum() : next);
}

void ConversionPage::repaintWindow()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace brindlex
