#pragma once

// The playlist page: the list for the Pavanor player, its files and its HTML page.

#include <QObject>
#include <QString>

namespace brindlex {

class TfrmBrindlex;

class PlaylistPage : public QObject {
    Q_OBJECT

public:
    explicit PlaylistPage(TfrmBrindlex& window);

    void btnAddClick();
    void btnAddFolderClick();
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TfrmBrindlex& m_window;
    bool m_keyPressed = false;
};

} // namespace brindlex
