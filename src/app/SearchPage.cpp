#include "app/SearchPage.h"

#include "app/DropTarget.h"
#include "app/Main.h"
#include "controls/FlashPlayer.h"
#include "controls/MovieListView.h"
#include "controls/MovieRowModel.h"
#include "movie/BrowserCacheSearch.h"
#include "movie/FileKind.h"
#include "movie/FindMovies.h"
#include "platform/DesktopServices.h"
#include "platform/FileSystemName.h"
#include "ui_Main.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <set>

namespace brindlex {

namespace {

// The wait cursor for as long as a search blocks the window.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The folder typed in the search field, when it is one; otherwise the browser
// opens where the desktop likes. Qt's dialog cannot reach a name that is not
// UTF-8, so such a folder is not offered to it.
QString browserStartFolder(const QString& typed)
{
    for (const QString& folder : {typed, typed.trimmed()}) {
        if (!folder.isEmpty() && !holdsUndecodedBytes(folder) && QFileInfo(folder).isDir())
            return folder;
    }
    return QString();
}

} // namespace

SearchPage::SearchPage(TfrmBrindlex& window) : QObject(&window), m_window(window)
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    connect(ui.btnSearch, &QPushButton::clicked, this, m_window.guarded([this](bool) { btnSearchClick(); }));
    connect(ui.btnSearchIE, &QPushButton::clicked, this, m_window.guarded([this](bool) { btnSearchIEClick(); }));
    connect(ui.lvSearchResult->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            m_window.guarded([this](const QItemSelection& selected, const QItemSelection& deselected) {
                onSelectionChanged(selected, deselected);
            }));

    // A folder dropped onto the folder field or the results.
    new DropTarget(
        {ui.ledSearchFolder, ui.lvSearchResult->viewport()}, m_window.desktop(),
        [](const QStringList& paths) { return paths.size() == 1 && IsListableFolder(paths.first()); },
        [this](const QStringList& paths) { searchFolder(paths.first()); });
}

void SearchPage::btnSearchClick()
{
    const QString title = m_window.context().lang->GetMessageText(QStringLiteral("SelSearchFolder"));
    Ui::TfrmBrindlex& ui = m_window.ui();
    QString folder;
    if (!m_window.desktop().browseForFolder(title, folder, browserStartFolder(ui.ledSearchFolder->text())))
        return;
    showSearch(folder);
}

void SearchPage::searchFolder(const QString& folder)
{
    if (IsListableFolder(folder))
        showSearch(folder);
}

void SearchPage::showSearch(const QString& folder)
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    ui.ledSearchFolder->setText(folder);
    ui.lvSearchResult->clear();
    const BusyCursor busy;
    MovieRows rows;
    FindMovies(folder, rows);
    showResults(rows);
}

void SearchPage::btnSearchIEClick()
{
    m_window.ui().lvSearchResult->clear();
    const BusyCursor busy;
    MovieRows rows;
    FindMoviesInCache(rows);
    showResults(rows);
}

void SearchPage::lvSearchResultSelectItem(int row, bool /*selected*/)
{
    FlashPlayer& preview = *m_window.ui().SwfPreview;
    // No background colour of ours is forced on the next movie.
    preview.setBGColor(QString());
    preview.setMovie(m_window.ui().lvSearchResult->path(row));
}

void SearchPage::onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // A row that loses the selection to another in the same step would only be
    // loaded to be replaced at once; it is named alone when nothing took its place.
    const QItemSelection& named = selected.isEmpty() ? deselected : selected;
    std::set<int> rowsNamed;
    for (const QModelIndex& index : named.indexes())
        rowsNamed.insert(index.row());
    for (const int row : rowsNamed)
        lvSearchResultSelectItem(row, !selected.isEmpty());
}

void SearchPage::showResults(const MovieRows& rows)
{
    // One insertion for the whole search: the view lays out 100,000 rows at once.
    m_window.ui().lvSearchResult->rows()->appendRows(rows);
}

} // namespace brindlex
