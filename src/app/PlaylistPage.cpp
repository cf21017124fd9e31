/*
 * Binds the playlist page's buttons, title edit and drop target to edits of lvPlaylist. Every edit
 * goes through update with a Change kind and a lambda on the Playlist that returns SelectionNews.
 * Deleting, cropping, clearing and loading use Rows; reordering and selection use Content. A
 * RowStream runs folder searches with a stop token and hands found rows back in batches. Only one
 * adding runs at a time, and replacing the whole list stops it first. The title edit and the
 * list's selection share m_keyPressed so that only typing retitles a row.
 */
#include "app/PlaylistPage.h"

#include "app/DropTarget.h"
#include "app/Main.h"
#include "controls/MovieListView.h"
#include "collection/FileKind.h"
#include "collection/FindMovies.h"
#include "platform/AppError.h"
#include "platform/DesktopServices.h"
#include "platform/FileSystemName.h"
#include "platform/UserFile.h"
#include "platform/IniFile.h"
#include "platform/RandomSource.h"
#include "playlist/HtmlPlaylist.h"
#include "platform/MessageFormat.h"
#include "lang/PropertyTable.h"
#include "playlist/PlaylistFile.h"
#include "ui_Main.h"

#include <QFile>
#include <QKeyEvent>
#include <QLocale>
#include <algorithm>
#include <optional>
#include <vector>

namespace brindlex {

namespace {

using Change = MovieRowModel::Change;

// The bytes of a playlist file, or nullopt when it holds no playlist section
// (a file that is not one); raises what it is instead of a file (a pipe, a
// device, a folder) or "Cannot open file" when it cannot be read.
std::optional<QByteArray> playlistBytes(const QString& path, const MessageLookup& messages)
{
    QFile file;
    // Per the helper's own comment, opening raises for a pipe, a device, a folder or an unreadable
    // file, so nothing below runs for those.
    openForReading(file, path, messages);
    QByteArray bytes = file.readAll();
    // A read error after a successful open is still reported as a file that cannot be opened.
    if (file.error() != QFileDevice::NoError)
        throw AppError::cannotOpenFile(path);
    // A readable file without a "playlist" section is not an error, only not a playlist.
    if (!IniDocument::fromBytes(bytes).hasSection("playlist"))
        return std::nullopt;
    return bytes;
}

std::optional<MovieRows> readPlaylist(const QString& path, const MessageLookup& messages)
{
    const std::optional<QByteArray> bytes = playlistBytes(path, messages);
    // The bytes are parsed only when the playlist section was found.
    return bytes ? std::optional(PlaylistFromBytes(*bytes)) : std::nullopt;
}

// Whether a drag may offer the file: a garbage file is refused before the drop.
bool holdsPlaylist(const QString& path)
{
    try {
        // The lookup returns each key unchanged, since these messages are never shown; any
        // AppError simply refuses the file.
        return playlistBytes(path, [](const QString& key) { return key; }).has_value();
    } catch (const AppError&) {
        return false;
    }
}

// Puts a dialog's title back however the handler leaves.
class TitleFor {
public:
    // The old title is captured before the new one is set. The destructor restores it even when
    // the dialog call throws.
    TitleFor(CommonDialog& dialog, const QString& title) : m_dialog(dialog), m_old(dialog.title()) { dialog.setTitle(title); }
    ~TitleFor() { m_dialog.setTitle(m_old); }
    TitleFor(const TitleFor&) = delete;
    TitleFor& operator=(const TitleFor&) = delete;

private:
    CommonDialog& m_dialog;
    QString m_old;
};

} // namespace

PlaylistPage::PlaylistPage(TfrmBrindlex& window) : QObject(&window), m_window(window), m_adding(new RowStream(this))
{
    Ui::TfrmBrindlex& ui = window.ui();
    ui.lvPlaylist->setSelectionInRows();

    // Each button runs its handler through guarded, so an error leaving the handler is shown
    // instead of escaping the slot.
    const auto bind = [this, &window](QAbstractButton* button, void (PlaylistPage::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, window.guarded([this, handler](auto&&...) { (this->*handler)(); }));
    };
    bind(ui.btnAdd, &PlaylistPage::btnAddClick);
    bind(ui.btnAddFolder, &PlaylistPage::btnAddFolderClick);
    bind(ui.btnStopAdding, &PlaylistPage::btnStopAddingClick);
    bind(ui.btnDelete, &PlaylistPage::btnDeleteClick);
    bind(ui.btnCrop, &PlaylistPage::btnCropClick);
    bind(ui.btnDelDead, &PlaylistPage::btnDelDeadClick);
    bind(ui.btnSelAll, &PlaylistPage::btnSelAllClick);
    bind(ui.btnSelNo, &PlaylistPage::btnSelNoClick);
    bind(ui.btnInvSel, &PlaylistPage::btnInvSelClick);
    bind(ui.btnSort, &PlaylistPage::btnSortClick);
    bind(ui.btnReverse, &PlaylistPage::btnReverseClick);
    bind(ui.btnRandomize, &PlaylistPage::btnRandomizeClick);
    bind(ui.btnUp, &PlaylistPage::btnUpClick);
    bind(ui.btnDown, &PlaylistPage::btnDownClick);
    bind(ui.btnNew, &PlaylistPage::btnNewClick);
    bind(ui.btnLoad, &PlaylistPage::btnLoadClick);
    bind(ui.btnSave, &PlaylistPage::btnSaveClick);
    bind(ui.btnHTMLlist, &PlaylistPage::btnHTMLlistClick);

    connect(ui.ledSWFTitle, &QLineEdit::textChanged, this,
            window.guarded([this](const QString& text) { ledSWFTitleChange(text); }));
    connect(ui.lvPlaylist, &TMovieListView::selectItem, this,
            window.guarded([this](const QString& title) { lvPlaylistSelectItem(title); }));
    // The filter records keystrokes in the title edit, to tell typing apart from the program's own
    // setText.
    ui.ledSWFTitle->installEventFilter(this);

    // One adding at a time: the page takes no drop until the running one ends.
    new DropTarget(
        {ui.lvPlaylist->viewport()}, window.desktop(),
        [this](const QStringList& paths) { return !adding() && takesAny(paths); },
        [this](const QStringList& paths) { dropFiles(paths); });

    // The count of an adding, not a caption: a change of language words it anew.
    ui.lblPlaylistState->setProperty(kUsersDataProperty, QStringLiteral("Caption"));
    // The adding label and Stop button start hidden, and Add Folder starts enabled.
    showAdding(false);
    // The label is reworded only while it is visible; a later showAdding(true) words it anyway.
    connect(&window, &TfrmBrindlex::languageChanged, this, [this] {
        if (adding())
            showAdding(true);
    });
}

bool PlaylistPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window.ui().ledSWFTitle && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Keys that make a character: printable ones, Backspace, Enter, Escape
        // and control combinations such as paste. Delete and the cursor keys do not.
        if (!key->text().isEmpty() && key->key() != Qt::Key_Delete && key->text() != QStringLiteral("\x7f"))
            ledSWFTitleKeyPress();
    }
    // The key is never consumed, so the edit still handles it after being noted.
    return QObject::eventFilter(watched, event);
}

void PlaylistPage::btnAddClick()
{
    // The title is set for this use of OpenFlash only and put back when the handler leaves.
    const TitleFor title(*m_window.OpenFlash, m_window.context().lang->GetMessageText(QStringLiteral("AddSWF")));
    QStringList files;
    if (!m_window.desktop().runOpenDialog(*m_window.OpenFlash, files))
        return;
    MovieRows rows;
    rows.reserve(std::size_t(files.size()));
    // Chosen files become rows with an empty title. They are appended directly and do not touch a
    // running adding.
    for (const QString& file : files)
        rows.push_back({QString(), file});
    m_window.ui().lvPlaylist->rows()->appendRows(rows);
}

void PlaylistPage::btnAddFolderClick()
{
    QString folder;
    if (!m_window.desktop().browseForFolder(m_window.context().lang->GetMessageText(QStringLiteral("SelSearchFolder")), folder))
        return;
    // The search receives the stop token, so Stop can end it part way.
    startAdding([folder](const MovieRowSink& found, std::stop_token stop) { FindMovies(folder, found, stop); });
}

void PlaylistPage::btnStopAddingClick()
{
    // The label is hidden at once rather than waiting for the completion callback.
    m_adding->stop();
    showAdding(false);
}

bool PlaylistPage::adding() const
{
    return m_adding->running();
}

void PlaylistPage::finish()
{
    m_adding->finish();
}

void PlaylistPage::startAdding(RowStream::Find find)
{
    m_adding->start(
        std::move(find),
        [this](MovieRows&& rows) {
            m_window.ui().lvPlaylist->rows()->appendRows(rows);
            // The count is refreshed only while adding() holds, so a batch that lands after a stop
            // does not bring the label back.
            if (adding())
                showAdding(true);
        },
        [this] {
            showAdding(false);
            emit addingFinished();
        });
    // Shown right away, so Add Folder is disabled before the first batch arrives.
    showAdding(true);
}

void PlaylistPage::stopAdding()
{
    // Idle calls do nothing, so replacing handlers can call this unconditionally.
    if (!adding())
        return;
    m_adding->stop();
    showAdding(false);
}

void PlaylistPage::showAdding(bool adding)
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    ui.lblPlaylistState->setVisible(adding);
    ui.btnStopAdding->setVisible(adding);
    // One folder at a time; drops wait too (see the drop target).
    ui.btnAddFolder->setEnabled(!adding);
    if (!adding)
        return;
    const QString pattern = m_window.context().lang->GetMessageText(QStringLiteral("Adding"));
    // The count uses locale digit grouping, e.g. 12345 may show as "12,345". patternOr chooses
    // between the language's pattern and the built-in one.
    ui.lblPlaylistState->setText(
        formatMessage(patternOr(pattern, u"正在添加……已找到 %s 个"), QLocale().toString(qlonglong(m_adding->taken()))));
}

void PlaylistPage::btnDeleteClick()
{
    m_window.ui().lvPlaylist->update(Change::Rows, [](Playlist& list) {
        list.deleteSelected();
        // Deleting reports a default SelectionNews; crop and the selection calls return their own.
        return SelectionNews();
    });
}

void PlaylistPage::btnCropClick()
{
    m_window.ui().lvPlaylist->update(Change::Rows, [](Playlist& list) { return list.crop(); });
}

void PlaylistPage::btnDelDeadClick()
{
    m_window.ui().lvPlaylist->update(Change::Rows, [](Playlist& list) {
        // The existence test is passed in, so each row's file is checked through
        // Playlist::fileExists.
        list.deleteDead(&Playlist::fileExists);
        return SelectionNews();
    });
}

void PlaylistPage::btnSelAllClick()
{
    m_window.ui().lvPlaylist->update(Change::Content, [](Playlist& list) { return list.selectAll(); });
}

void PlaylistPage::btnSelNoClick()
{
    m_window.ui().lvPlaylist->update(Change::Content, [](Playlist& list) { return list.selectNone(); });
}

void PlaylistPage::btnInvSelClick()
{
    m_window.ui().lvPlaylist->update(Change::Content, [](Playlist& list) { return list.invertSelection(); });
}

void PlaylistPage::btnSortClick()
{
    const QCollator collation = titleCollation();
    m_window.ui().lvPlaylist->update(Change::Content, [&collation](Playlist& list) {
        list.sortByTitle(collation);
        return SelectionNews();
    });
}

void PlaylistPage::btnReverseClick()
{
    m_window.ui().lvPlaylist->update(Change::Content, [](Playlist& list) {
        list.reverse();
        return SelectionNews();
    });
}

void PlaylistPage::btnRandomizeClick()
{
    m_window.ui().lvPlaylist->update(Change::Content, [](Playlist& list) {
        // Shuffling draws its random indices from RandomSource::drawBelow.
        list.shuffle(&RandomSource::drawBelow);
        return SelectionNews();
    });
}

void PlaylistPage::btnUpClick()
{
    m_window.ui().lvPlaylist->update(Change::Content, [](Playlist& list) { return list.moveUp(); });
}

void PlaylistPage::btnDownClick()
{
    m_window.ui().lvPlaylist->update(Change::Content, [](Playlist& list) { return list.moveDown(); });
}

void PlaylistPage::btnNewClick()
{
    // Stopping first keeps rows found afterwards out of the emptied list.
    stopAdding();
    m_window.ui().lvPlaylist->update(Change::Rows, [](Playlist& list) {
        list.clear();
        return SelectionNews();
    });
}

void PlaylistPage::btnLoadClick()
{
    QStringList chosen;
    if (!m_window.desktop().runOpenDialog(*m_window.OpenPlaylist, chosen) || chosen.isEmpty())
        return;
    const QString path = chosen.constFirst();
    // A name that is not there loads as an empty list; one that leads to a
    // pipe, a device or a folder, or cannot be opened, is said and the rows stay.
    if (fileStatus(path).exists) {
        QFile file;
        openForReading(file, path, m_window.context().lang->messageLookup());
    }
    stopAdding();
    m_window.ui().lvPlaylist->update(Change::Rows, [&path](Playlist& list) {
        list.clear();
        list.append(LoadPlaylistFile(path));
        return SelectionNews();
    });
}

void PlaylistPage::btnSaveClick()
{
    QString path;
    if (!m_window.desktop().runSaveDialog(*m_window.SavePlaylist, path))
        return;
    // The current rows are written to the chosen path as they stand.
    SavePlaylistFile(path, m_window.ui().lvPlaylist->list().rows());
}

void PlaylistPage::btnHTMLlistClick()
{
    const MovieRows& rows = m_window.ui().lvPlaylist->list().rows();
    // An empty list writes no page and opens nothing.
    if (rows.empty())
        return;
    // The page path is derived from the application folder and the user-data folder, then the page
    // is opened through the shell.
    const QString page = HtmlPlaylistPath(m_window.context().applicationFolder, m_window.context().userDataFolder);
    WriteHTMLPlaylist(rows, page);
    m_window.desktop().openWithShell(page);
}

void PlaylistPage::openPlaylist(const QString& path)
{
    // A file without a playlist section changes nothing and says nothing; a read failure
    // propagates to the caller.
    std::optional<MovieRows> rows = readPlaylist(path, m_window.context().lang->messageLookup());
    if (!rows)
        return;
    stopAdding();
    m_window.ui().lvPlaylist->update(Change::Rows, [&rows](Playlist& list) {
        list.clear();
        list.append(*rows);
        return SelectionNews();
    });
}

// A drop is offered when any path is a movie file, a file with a playlist section, or a listable
// folder. Other kinds fall through to the folder test.
bool PlaylistPage::takesAny(const QStringList& paths)
{
    return std::any_of(paths.begin(), paths.end(), [](const QString& path) {
        switch (KindOfFile(path)) {
        case FileKind::Movie:
            return fileStatus(path).isFile;
        case FileKind::Playlist:
            return holdsPlaylist(path);
        case FileKind::Other:
            break;
        }
        return IsListableFolder(path);
    });
}

void PlaylistPage::dropFiles(const QStringList& paths)
{
    // Playlists are read first, on the window's thread (they are small): one
    // that fails changes nothing. The last that loads replaces the rows, and
    // what was dropped before it is not added.
    struct Added {
        QString path;
        bool folder;
    };
    std::optional<MovieRows> loaded;
    std::vector<Added> added;
    bool folders = false;
    for (const QString& path : paths) {
        // The status is read once and reused for the kind, and a folder is taken as a folder
        // whatever its name.
        const FileStatus status = fileStatus(path);
        if (status.isFolder) {
            added.push_back({path, true});
            folders = true;
            continue;
        }
        switch (KindOfFile(path, status)) {
        case FileKind::Movie:
            // A path with a movie's kind that is not a regular file is skipped.
            if (status.isFile)
                added.push_back({path, false});
            break;
        case FileKind::Playlist:
            if (std::optional<MovieRows> rows = readPlaylist(path, m_window.context().lang->messageLookup())) {
                loaded = std::move(rows);
                added.clear();
                // A loaded playlist discards what was gathered before it. For example, dropping
                // movie A, playlist P and movie B gives P's rows followed by B.
                folders = false;
            }
            break;
        case FileKind::Other:
            break;
        }
    }
    TMovieListView& list = *m_window.ui().lvPlaylist;
    if (loaded) {
        // A running adding is stopped before the rows are replaced, so its later finds do not mix
        // into the loaded list.
        stopAdding();
        list.update(Change::Rows, [&](Playlist& rows) {
            rows.clear();
            rows.append(*loaded);
            return SelectionNews();
        });
    }
    if (folders) {
        // When any folder was dropped, every entry goes through the adding in drop order, with
        // single movies passed straight to the sink between folder searches.
        startAdding([added](const MovieRowSink& found, std::stop_token stop) {
            for (const Added& entry : added) {
                // The stop is checked between entries as well as inside each folder search.
                if (stop.stop_requested())
                    return;
                if (entry.folder)
                    FindMovies(entry.path, found, stop);
                else
                    found({QString(), entry.path});
            }
        });
        // Returning here keeps the single movies from also being appended below.
        return;
    }
    MovieRows rows;
    rows.reserve(added.size());
    for (const Added& entry : added)
        rows.push_back({QString(), entry.path});
    // Without folders, the movies are appended at once on the window's thread.
    list.rows()->appendRows(rows);
}

void PlaylistPage::ledSWFTitleKeyPress()
{
    m_keyPressed = true;
}

void PlaylistPage::ledSWFTitleChange(const QString& text)
{
    TMovieListView& list = *m_window.ui().lvPlaylist;
    const int focused = list.list().focused();
    // A row is retitled only when one has focus and a key was seen since the last change. Clearing
    // the flag on every change lets each keystroke cover one change, e.g. typing "a" sets the
    // flag, retitles once, then clears.
    if (focused >= 0 && m_keyPressed)
        list.setTitle(focused, text);
    m_keyPressed = false;
}

void PlaylistPage::lvPlaylistSelectItem(const QString& itemTitle)
{
    // The program's own change of the edit is never a retitle, even when a
    // keystroke that changed nothing (Enter, say) left the flag armed.
    m_keyPressed = false;
    // This setText fires textChanged with the flag cleared, so showing the selected row's title
    // never retitles it.
    m_window.ui().ledSWFTitle->setText(itemTitle);
}

} // namespace brindlex
