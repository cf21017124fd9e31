#pragma once

// The playlist page: the list for the Pavanor player, its files and its HTML page.

#include "app/RowStream.h"

#include <QObject>
#include <QString>

namespace brindlex {

class TfrmBrindlex;

class PlaylistPage : public QObject {
    Q_OBJECT

public:
    explicit PlaylistPage(TfrmBrindlex& window);

    void btnAddClick();
    // Asks for a folder and appends the movies of its tree, as the search
    // lists them. The tree is searched off the window's thread: rows join the
    // list as they are found, and the page says it is adding, with a Stop.
    void btnAddFolderClick();
    // Ends the adding of a folder; the rows added so far stay.
    void btnStopAddingClick();
    // Whether the movies of a folder are being added.
    [[nodiscard]] bool adding() const;
    // Stops the adding and waits for its thread: for a window that closes.
    void finish();
    void btnDeleteClick();
    void btnCropClick();
    void btnDelDeadClick();
    void btnSelAllClick();
    void btnSelNoClick();
    void btnInvSelClick();
    void btnSortClick();
    void btnReverseClick();
    void btnRandomizeClick();
    void btnUpClick();
    void btnDownClick();
    void btnNewClick();
    void btnLoadClick();
    void btnSaveClick();
    void btnHTMLlistClick();

    // The title editor: a keystroke that produces a character arms the
    // key-press flag; a change of the edit's text made while it is armed
    // retitles the focused row; a change of a row's selected state shows that
    // row's title in the edit and renames nothing.
    void ledSWFTitleKeyPress();
    void ledSWFTitleChange(const QString& text);
    void lvPlaylistSelectItem(const QString& itemTitle);

    // Loads the playlist file at `path` in place of the rows, as Load does
    // with a chosen file, but reads it first: a file that does not open
    // raises "Cannot open file", and one without a playlist in it is left
    // alone; either way the rows stay as they were. For dropped and named files.
    void openPlaylist(const QString& path);
    // Dropped paths in their order: movie files as Add adds them, folders as
    // Add folder does, a playlist file as openPlaylist (in place of the rows
    // before it). Paths that are none of these, or gone, are left out. A
    // playlist that fails changes nothing. Without folders the rows join at
    // once; with them, they join as Add folder's do.
    void dropFiles(const QStringList& paths);

signals:
    // The adding of a folder (or of dropped folders) ran to its end.
    void addingFinished();

public:
    // Whether a drop of `paths` would take any of them.
    [[nodiscard]] static bool takesAny(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Appends what `find` finds, off the window's thread.
    void startAdding(RowStream::Find find);
    void showAdding(bool adding);
    // Rows are about to be replaced: an adding in progress would append to the new ones.
    void stopAdding();

    TfrmBrindlex& m_window;
    RowStream* m_adding;
    bool m_keyPressed = false;
};

} // namespace brindlex
