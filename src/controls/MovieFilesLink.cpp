/*
 * A one-line label that summarises which files a FlashPlayer's movie asked for and, when clicked,
 * opens a dialog listing each request. setPlayer connects the player's fileRequestsChanged signal
 * to refresh, which rebuilds the link text and tooltip and hides the label while the summary is
 * empty. All texts come through a MessageLookup; without one, each key is shown as itself.
 * showList copies the request log into a table and adds one button for each action that still
 * exists, beside Close.
 */
#include "controls/MovieFilesLink.h"

#include "controls/FlashPlayer.h"
#include "platform/MessageFormat.h"
#include "platform/FileSystemName.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace brindlex {

MovieFilesLink::MovieFilesLink(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setFocusPolicy(Qt::TabFocus);
    // One line: in a layout the preview above takes the rest of the height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Any link in the label opens the list; the href is not checked.
    connect(this, &QLabel::linkActivated, this, &MovieFilesLink::showList);
    // Hidden until refresh finds a summary that is not empty.
    hide();
}

void MovieFilesLink::setPlayer(FlashPlayer* player)
{
    m_player = player;
    // From here on, refresh runs now and again each time the player's requests change.
    connect(player, &FlashPlayer::fileRequestsChanged, this, &MovieFilesLink::refresh);
    refresh();
}

void MovieFilesLink::setMessageLookup(MessageLookup lookup)
{
    m_lookup = std::move(lookup);
    refresh();
}

MessageLookup MovieFilesLink::lookup() const
{
    if (m_lookup)
        return m_lookup;
    // The fallback returns the key itself, so without a lookup the texts read as their keys, such
    // as MovieFilesTitle, rather than as nothing.
    return [](const QString& key) { return key; };
}

QString MovieFilesLink::message(const char* key) const
{
    return lookup()(QLatin1String(key));
}

void MovieFilesLink::refresh()
{
    // Without a player the summary is empty, which hides and blanks the label below.
    const QString summary = m_player ? movieFilesSummary(m_player->fileRequests(), lookup()) : QString();
    setVisible(!summary.isEmpty());
    if (summary.isEmpty()) {
        setText(QString());
        return;
    }
    // The page is small: a long line is cut with an ellipsis; the hint says it all.
    const QString shown = fontMetrics().elidedText(summary, Qt::ElideRight, std::max(width(), 40));
    // Escaped so that a character such as < or & in the summary does not break the rich text.
    setText(QStringLiteral("<a href=\"list\">%1</a>").arg(shown.toHtmlEscaped()));
    setToolTip(summary + QLatin1Char('\n') + message("MovieFilesHint"));
}

void MovieFilesLink::showList()
{
    if (!m_player)
        return;
    // Only one list is open at a time: the earlier one is closed, WA_DeleteOnClose deletes it, and
    // the QPointer then reads null.
    if (m_list)
        m_list->close();
    auto* dialog = new QDialog(window());
    m_list = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(message("MovieFilesTitle"));
    auto* layout = new QVBoxLayout(dialog);
    auto* table = new QTreeWidget(dialog);
    table->setRootIsDecorated(false);
    table->setUniformRowHeights(true);
    table->setHeaderLabels({message("MovieFilesName"), message("MovieFilesResult"), message("MovieFilesTimes"),
                            message("MovieFilesFile")});
    // The rows are taken from the log as it is now; later requests do not reach a dialog that is
    // already open.
    const MovieFileRequestLog& log = m_player->fileRequests();
    const MessageLookup messages = lookup();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(log.listed().size());
    for (const MovieFileRequest& request : log.listed()) {
        rows.append(new QTreeWidgetItem({fileNameForDisplay(request.name), movieFileResult(request.answer, messages),
                                         QString::number(request.times), fileNameForDisplay(request.answer.path)}));
    }
    table->addTopLevelItems(rows);
    // The file column is not sized to its contents, so a long path does not widen the first three
    // columns.
    for (int column = 0; column < 3; ++column)
        table->resizeColumnToContents(column);
    layout->addWidget(table);
    // The count of requests the log did not list, shown only when there are any.
    if (log.unlisted() > 0)
        layout->addWidget(new QLabel(formatMessage(message("MovieFilesUnlisted"), QString::number(log.unlisted())), dialog));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const QPointer<QAction>& action : m_listActions) {
        // An action deleted since addListAction leaves a null pointer, which gets no button.
        if (!action)
            continue;
        auto* button = new QPushButton(action->text(), dialog);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        buttons->addWidget(button);
    }
    auto* close = new QPushButton(message("MovieFilesClose"), dialog);
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    dialog->resize(640, 320);
    dialog->show();
}

} // namespace brindlex
