#pragma once

// The seam between the program and the desktop: dialogs, the shell and the
// error box. The window hands one to its pages; tests hand in a fake that holds
// the next answers.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace brindlex {

class CommonDialog;

class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // An open dialog; true with the chosen full paths (in the dialog's order) when confirmed.
    virtual bool runOpenDialog(CommonDialog& dialog, QStringList& chosen) = 0;
    // A save dialog; true with the chosen full path when confirmed. Shown
    // with `chosen` proposed when it is not empty: a file's full path (its
    // folder opened, its name filled in) or a folder.
    virtual bool runSaveDialog(CommonDialog& dialog, QString& chosen) = 0;
    // The folder browser: `title` above the tree, no root; it opens on
    // `startFolder` (empty: the desktop's choice). True with the chosen folder
    // (no trailing delimiter except for the root).
    virtual bool browseForFolder(const QString& title, QString& folder, const QString& startFolder) = 0;
    bool browseForFolder(const QString& title, QString& folder) { return browseForFolder(title, folder, QString()); }
    // The colour dialog preset to `colour` (red in the low byte).
    virtual bool pickColour(quint32 colour, quint32& picked) = 0;
    // The shell's "open": a document or an address, with its associated program.
    // Its outcome is not reported.
    virtual void openWithShell(const QString& target) = 0;
    // The modal error box; `text` is final.
    virtual void showErrorBox(const QString& title, const QString& text) = 0;
};

} // namespace brindlex
