#pragma once

// The EXE2SWF page: the queue of projectors and their conversion into movies.
// The queue is the list box's items, each the full path of one projector; the
// options are read from the page's controls for every entry.

#include <QObject>
#include <QStringList>

namespace brindlex {

class TfrmBrindlex;

class ConversionPage : public QObject {
    Q_OBJECT

public:
    explicit ConversionPage(TfrmBrindlex& window);

    // The list's hint becomes the entry that has the focus.
    void lbEXE2SWFClick();
    // Appends the projectors chosen in OpenEXEFlash to the queue.
    void btnAddEXEClick();
    // Removes the selected entries and empties the hint.
    void btnDelEXEClick();
    // Picks the destination folder with the folder browser.
    void btnConvDestClick();
    // Beside the source or into the destination: checked empties and disables the destination.
    void ckbConvToOrigClick();
    // Converts the queue from its front; stops at the first error, which goes
    // on to the error box with the failing entry already removed.
    void btnEXE2SWFClick();

    // Appends `paths` to the end of the queue in their order (the dialog's
    // choice, or files dropped onto the queue).
    void appendToQueue(const QStringList& paths);
    // What the queue takes of chosen or dropped paths, in their order: files,
    // and folders that are Mac bundles; a file inside a bundle stands for it.
    [[nodiscard]] static QStringList queueEntries(const QStringList& paths);

private:
    [[nodiscard]] QString destination() const;
    void removeFirstEntry();
    void stepProgress();
    // Lets the window repaint during a batch; the user's input waits for its end.
    static void repaintWindow();

    TfrmBrindlex& m_window;
};

} // namespace brindlex
