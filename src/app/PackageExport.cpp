/*
 * Exports the selected movies, or a preview's movie, as packages of either kind, from context-menu
 * items on both movie lists and both preview file links. exportMovies picks the destination: a
 * file name for one movie, a folder for several. packageTargets turns that into one target per
 * movie, and start runs the batch on a BackgroundRun. Each outcome is posted back to update the
 * tallies and a progress dialog. The completion callback builds m_result and turns the dialog's
 * Stop into Close. finish stops a running batch and waits for it.
 */
#include "app/PackageExport.h"

#include "app/BackgroundRun.h"
#include "app/ErrorDisplay.h"
#include "app/Main.h"
#include "controls/FlashPlayer.h"
#include "controls/MovieFilesLink.h"
#include "controls/MovieListView.h"
#include "package/GameExport.h"
#include "platform/CommonDialog.h"
#include "platform/DesktopServices.h"
#include "platform/FileSystemName.h"
#include "platform/MessageFormat.h"
#include "ui_Main.h"

#include <QAction>
#include <QProgressDialog>
#include <QRegularExpression>

#include <memory>

namespace brindlex {

namespace {

// Both the movie lists and the preview links come in this count, so four places get two items
// each, filling the eight slots of m_actions.
constexpr int kListCount = 2;

} // namespace

PackageExport::PackageExport(TfrmBrindlex& window)
    : QObject(&window), m_window(window),
      // Not the window's: its four dialogs are the design's, which language files name.
      m_saveDialog(std::make_unique<CommonDialog>(CommonDialog::Kind::Save, QStringLiteral("SavePackage"), nullptr)),
      m_run(new BackgroundRun(this))
{
    // Naming an existing package asks before it is replaced.
    m_saveDialog->setOverwritePrompt(true);
    const std::array<TMovieListView*, kListCount> lists{m_window.ui().lvSearchResult, m_window.ui().lvPlaylist};
    for (int i = 0; i < kListCount; ++i) {
        TMovieListView* list = lists[i];
        for (const PackageKind kind : {PackageKind::PlayerBundle, PackageKind::Curation}) {
            auto* action = new QAction(list);
            connect(action, &QAction::triggered, this, m_window.guarded([this, list, kind](bool) {
                        const QStringList movies = list->selectedPaths();
                        // An empty selection exports nothing and asks nothing.
                        if (!movies.isEmpty())
                            exportMovies(movies, kind);
                    }));
            list->addAction(action);
            // List i holds bundle at 2·i and curation at 2·i+1. For example, the playlist's
            // curation item is slot 3.
            m_actions[size_t(i * 2 + (kind == PackageKind::Curation ? 1 : 0))] = action;
        }
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    // The list of what a preview's movie asked for exports that movie.
    const std::array<std::pair<MovieFilesLink*, FlashPlayer*>, kListCount> previews{
        {{m_window.ui().lblMovieFiles, m_window.ui().Swflash}, {m_window.ui().lblPreviewFiles, m_window.ui().SwfPreview}}};
    for (int i = 0; i < kListCount; ++i) {
        const auto [link, player] = previews[i];
        for (const PackageKind kind : {PackageKind::PlayerBundle, PackageKind::Curation}) {
            auto* action = new QAction(link);
            connect(action, &QAction::triggered, this, m_window.guarded([this, player, kind](bool) {
                        const QString movie = player->movie();
                        // Only a path starting with '/' is exported; any other value of the
                        // player's movie is ignored.
                        if (movie.startsWith(QLatin1Char('/')))
                            exportMovies({movie}, kind);
                    }));
            link->addListAction(action);
            // Preview items follow the four list items. For example, the second preview's curation
            // item is slot 4+2+1 = 7, the last of the eight.
            m_actions[size_t(2 * kListCount + i * 2 + (kind == PackageKind::Curation ? 1 : 0))] = action;
        }
    }
    UpdateCaptions();
}

PackageExport::~PackageExport() = default;

QString PackageExport::message(const char* key, QStringView builtIn) const
{
    const TInterLang& lang = *m_window.context().lang;
    return messageOr([&lang](const QString& k) { return lang.GetMessageText(k); }, QLatin1String(key), builtIn);
}

void PackageExport::UpdateCaptions()
{
    // The layout puts bundle in every even slot and curation in every odd one, so parity alone
    // picks the caption.
    for (size_t i = 0; i < m_actions.size(); ++i)
        m_actions[i]->setText(i % 2 == 0 ? message("ExportBundle", u"导出为Ruffle游戏包(.ruf)...")
                                         : message("ExportCuration", u"导出为网页游戏存档的收录包(.zip)..."));
}

void PackageExport::exportMovies(const QStringList& movies, PackageKind kind)
{
    // A request made while a batch runs is dropped without a message.
    if (m_run->running())
        return;
    const bool bundle = kind == PackageKind::PlayerBundle;
    QString out;
    if (movies.size() == 1) {
        m_saveDialog->setFilter(bundle ? message("ExportFilterBundle", u"Ruffle游戏包(*.ruf)|*.ruf")
                                       : message("ExportFilterCuration", u"收录包(*.zip)|*.zip"));
        m_saveDialog->setDefaultExt(bundle ? QStringLiteral("ruf") : QStringLiteral("zip"));
        // The menu item's words, without the dots that say a dialog follows.
        static const QRegularExpression dots(QStringLiteral("\\s*(\\.\\.\\.|\u2026)$"));
        // The regular expression strips trailing whitespace plus either three dots or the single
        // ellipsis character from the menu caption.
        m_saveDialog->setTitle((bundle ? message("ExportBundle", u"导出为Ruffle游戏包(.ruf)...")
                                       : message("ExportCuration", u"导出为网页游戏存档的收录包(.zip)..."))
                                   .remove(dots));
        // Named after the movie, beside it, as a batch would name it.
        QString chosen = packageTargets(movies, QString(), kind, folderOf(movies.first())).constFirst();
        // Cancelling the dialog, or confirming an empty name, abandons the export.
        if (!m_window.desktop().runSaveDialog(*m_saveDialog, chosen) || chosen.isEmpty())
            return;
        out = chosen;
    } else if (!m_window.desktop().browseForFolder(message("ExportFolder", u"选择保存游戏包的文件夹"), out,
                                                   folderOf(movies.first()))
               || out.isEmpty()) {
        // Several movies ask for a folder that starts at the first movie's folder; cancelling or
        // an empty answer ends here.
        return;
    }
    // The chosen file or folder is passed as both the destination and the folder for
    // packageTargets.
    start(movies, packageTargets(movies, out, kind, out), kind);
}

void PackageExport::start(const QStringList& movies, const QStringList& targets, PackageKind kind)
{
    // Each batch gets a new dialog. WA_DeleteOnClose deletes it on close, which nulls m_progress
    // and the copies of the pointer held by the callbacks.
    m_progress = new QProgressDialog(&m_window);
    m_progress->setWindowTitle(kApplicationTitle);
    m_progress->setCancelButtonText(message("ExportStop", u"停止"));
    // The range counts movies. After the movie at index i finishes, the value becomes i+1.
    m_progress->setRange(0, int(movies.size()));
    m_progress->setMinimumDuration(0);
    // With auto-close and auto-reset off, the dialog stays open at its maximum so the result line
    // can be read.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    const QString progressPattern = message("ExportProgress", u"正在打包第%s个，共%s个：%s");
    m_progress->setLabelText(formatMessage(progressPattern, {u"1", QString::number(movies.size()),
                                                             fileNameForDisplay(movies.first())}));
    // While packing, Cancel only asks the run to stop.
    connect(m_progress, &QProgressDialog::canceled, m_run, &BackgroundRun::stop);
    m_progress->show();

    ExportOptions options;
    options.kind = kind;
    options.thumbnailer = m_window.context().applicationFolder + QStringLiteral("brindlex-thumbnailer");
    // The packing thread words its reports from a copy of the messages: the
    // language manager stays the window's thread's.
    const MessageLookup messages = m_window.context().lang->messageSnapshot();
    // Slot 0 counts packages written complete and slot 1 packages written with missing files.
    // Failures are collected as messages in their own list. Shared pointers let the per-outcome
    // calls and the completion callback see the same counts.
    auto tally = std::make_shared<std::array<int, 3>>(); // written, with missing files, failed
    auto failures = std::make_shared<QStringList>();
    const QPointer<QProgressDialog> progress = m_progress;
    const qsizetype total = movies.size();
    m_run->start(
        [=](std::stop_token stop, const BackgroundRun::Post& post) {
            (void)exportGames(movies, targets, options, messages,
                              [&](const ExportOutcome& outcome, qsizetype index) {
                                  // Every captured value is a copy, including outcome and index,
                                  // so the posted call owns what it uses.
                                  post([=] {
                                      if (outcome.report)
                                          ++(*tally)[outcome.report->game.missing.empty() ? 0 : 1];
                                      else
                                          (*failures) << outcome.error;
                                      // A closed progress dialog stops the display only; counting
                                      // goes on so the result line stays complete.
                                      if (!progress)
                                          return;
                                      progress->setValue(int(index + 1));
                                      // The label moves on to the next movie. For example, when
                                      // index 0 of 3 finishes, the value is 1 and the label names
                                      // movie 2 of 3.
                                      if (index + 1 < total)
                                          progress->setLabelText(formatMessage(
                                              progressPattern, {QString::number(index + 2), QString::number(total),
                                                                fileNameForDisplay(movies.at(index + 1))}));
                                  });
                              },
                              stop);
        },
        [this, tally, failures, total, progress] {
            // Written includes both kinds of success. For example, 5 movies with 3 complete, 1
            // missing files and 1 failure give "4 of 5; 1 missing; 1 failed".
            const int written = (*tally)[0] + (*tally)[1];
            m_result = formatMessage(message("ExportResult", u"已写出%s个游戏包（共%s个）；%s个缺少文件（见其说明）；%s个失败"),
                                     {QString::number(written), QString::number(total), QString::number((*tally)[1]),
                                      QString::number(failures->size())});
            if (progress) {
                progress->setLabelText(failures->isEmpty() ? m_result : m_result + QLatin1Char('\n') + failures->join(QLatin1Char('\n')));
                progress->setCancelButtonText(message("ExportClose", u"关闭"));
                // Once the batch is over, Cancel is rewired to close the dialog, which then
                // deletes itself.
                disconnect(progress, &QProgressDialog::canceled, m_run, &BackgroundRun::stop);
                connect(progress, &QProgressDialog::canceled, progress, &QWidget::close);
            }
        });
}

void PackageExport::finish()
{
    // The stop comes first so the wait does not have to sit through the rest of the batch.
    m_run->stop();
    m_run->wait();
}

} // namespace brindlex
