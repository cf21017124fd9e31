#pragma once

// The search page: movies found in a folder tree or the browser cache, with a preview.

#include "movie/MovieRow.h"

#include <QItemSelection>
#include <QObject>

namespace brindlex {

class TfrmBrindlex;

class SearchPage : public QObject {
    Q_OBJECT

public:
    explicit SearchPage(TfrmBrindlex& window);

    // Asks for a folder and lists the movies of its tree in place of the
    // previous results; a cancelled browser changes nothing.
    void btnSearchClick();
    // Shows `folder` in the folder field and lists the movies of its tree in
    // place of the previous results, as Search does with a chosen folder. A
    // folder that cannot be listed leaves everything as it was. For dropped folders.
    void searchFolder(const QString& folder);
    // Lists the movies of the browser cache in place of the previous results.
    void btnSearchIEClick();
    // Plays the movie of `row` in the preview, whether the row was selected or
    // deselected: the event names the row to show.
    void lvSearchResultSelectItem(int row, bool selected);

private:
    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    // Search's steps once a folder is chosen.
    void showSearch(const QString& folder);
    void showResults(const MovieRows& rows);

    TfrmBrindlex& m_window;
};

} // namespace brindlex
