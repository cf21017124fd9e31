#pragma once

// The search page: movies found in a folder tree or the browser cache, with a
// preview. A search runs on a thread of its own: its rows join the list as they
// are found, the page says it is searching, and Stop (or another search, or
// closing the window) ends it.

#include "app/RowStream.h"

#include <QItemSelection>
#include <QObject>

namespace brindlex {

class ConditionReader;
class TfrmBrindlex;

class SearchPage : public QObject {
    Q_OBJECT

public:
    explicit SearchPage(TfrmBrindlex& window);
    ~SearchPage() override;

    // Asks for a folder and lists the movies of its tree in place of the
    // previous results; a cancelled browser changes nothing.
    void btnSearchClick();
    // Enter in the folder field: searches the folder typed there, with the
    // checks Search makes. Nothing happens when the field is empty.
    void ledSearchFolderEnter();
    // Shows `folder` in the folder field and lists the movies of its tree in
    // place of the previous results, as Search does with a chosen folder. A
    // folder that cannot be listed leaves everything as it was. For dropped folders.
    void searchFolder(const QString& folder);
    // Lists the movies of the browser cache in place of the previous results.
    void btnSearchIEClick();
    // Ends the running search; the rows found so far stay.
    void btnStopSearchClick();
    // Plays the movie of `row` in the preview, whether the row was selected or
    // deselected: the event names the row to show.
    void lvSearchResultSelectItem(int row, bool selected);

    // Whether a search is running.
    [[nodiscard]] bool searching() const;
    // Stops the search and waits for its thread: for a window that closes.
    void finish();

signals:
    // A search ran to its end (not stopped); every row it found is listed.
    void searchFinished();

private:
    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    // Search's steps once a folder is chosen or typed: one that cannot be
    // listed raises the page's error, naming it and why.
    void searchCheckedFolder(const QString& folder);
    void showSearch(const QString& folder);
    // Empties the list and runs `search` off the window's thread.
    void startSearch(RowStream::Find search);
    void showSearching(bool searching);

    TfrmBrindlex& m_window;
    RowStream* m_stream;
    ConditionReader* m_conditions = nullptr;
};

} // namespace brindlex
