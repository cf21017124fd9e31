#include "app/SearchPage.h"

#include "app/BackgroundRun.h"
#include "app/ConditionReader.h"
#include "app/ConditionText.h"
#include "app/DropTarget.h"
#include "app/Main.h"
#include "controls/FlashPlayer.h"
#include "controls/MovieListView.h"
#include "controls/MovieRowModel.h"
#include "lang/MessageFormat.h"
#include "lang/PropertyTable.h"
#include "movie/BrowserCacheSearch.h"
#include "movie/FileKind.h"
#include "movie/FindMovies.h"
#include "movie/MovieContent.h"
#include "platform/DesktopServices.h"
#include "platform/FileSystemName.h"
#include "ui_Main.h"

#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLocale>
#include <QTimer>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace brindlex {

// Rows found and not yet listed, handed from the search's thread to the
// window's. The window takes them in batches, at most one per kTakeInterval:
// the view then lays out many rows at once instead of one at a time, and the
// window's thread is never flooded however fast the search finds them.
class FoundRows {
public:
    // True when the rows were all taken before: the window must be told.
    bool add(MovieRow&& row)
    {
        const std::lock_guard lock(m_mutex);
        m_rows.push_back(std::move(row));
        return m_rows.size() == 1;
    }
    MovieRows take()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_rows, MovieRows());
    }

private:
    std::mutex m_mutex;
    MovieRows m_rows;
};

namespace {

constexpr std::chrono::milliseconds kTakeInterval{40};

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

SearchPage::SearchPage(TfrmBrindlex& window)
    : QObject(&window), m_window(window), m_run(new BackgroundRun(this)), m_takeTimer(new QTimer(this))
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    m_takeTimer->setSingleShot(true);
    connect(m_takeTimer, &QTimer::timeout, this, [this] { takeFound(); });
    // Cut-short and damaged movies are marked once the view shows their rows:
    // a search lists as fast as ever, and only a screenful of movies is read.
    m_conditions = new ConditionReader(
        [this](int row, const std::optional<SwfTagFacts>& condition) {
            if (!condition)
                return;
            const TInterLang& lang = *m_window.context().lang;
            m_window.ui().lvSearchResult->rows()->setMark(
                row, conditionRowMark(*condition, [&lang](const QString& key) { return lang.GetMessageText(key); }));
        },
        this);
    ui.lvSearchResult->rows()->setMarkWanted([this](int row) {
        m_conditions->ask(row, m_window.ui().lvSearchResult->path(row));
    });
    connect(ui.btnSearch, &QPushButton::clicked, this, m_window.guarded([this](bool) { btnSearchClick(); }));
    connect(ui.btnSearchIE, &QPushButton::clicked, this, m_window.guarded([this](bool) { btnSearchIEClick(); }));
    connect(ui.btnStopSearch, &QPushButton::clicked, this, m_window.guarded([this](bool) { btnStopSearchClick(); }));
    // The count of a running search, not a caption: a change of language leaves it.
    ui.lblSearchState->setProperty(kUsersDataProperty, QStringLiteral("Caption"));
    showSearching(false);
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

SearchPage::~SearchPage()
{
    finish();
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
    if (!ui.chkSearchContent->isChecked()) {
        startSearch([folder](const MovieRowSink& found, std::stop_token stop) { FindMovies(folder, found, stop); });
        return;
    }
    // Every movie by its bytes, whatever its name; files that cannot be read
    // are passed over, as the name search passes over folders it cannot list.
    startSearch([folder](const MovieRowSink& found, std::stop_token stop) {
        FindMoviesByContent(
            folder, false, [&found](const FoundByContent& movie) { found({QString(), movie.entry.text()}); },
            [](const WalkEntry&) {}, stop);
    });
}

void SearchPage::btnSearchIEClick()
{
    startSearch([](const MovieRowSink& found, std::stop_token stop) { FindMoviesInCache(found, stop); });
}

void SearchPage::btnStopSearchClick()
{
    m_run->stop();
    m_takeTimer->stop();
    // What was found before the stop is listed; nothing after it.
    takeFound();
    m_found.reset();
    showSearching(false);
}

bool SearchPage::searching() const
{
    return m_run->running();
}

void SearchPage::finish()
{
    m_run->stop();
    m_takeTimer->stop();
    m_run->wait();
    m_found.reset();
}

void SearchPage::startSearch(Search search)
{
    m_run->stop();
    m_takeTimer->stop();
    m_conditions->forget();
    m_window.ui().lvSearchResult->clear();
    m_listed = 0;
    m_found = std::make_shared<FoundRows>();
    m_run->start(
        [this, found = m_found, search = std::move(search)](std::stop_token stop, const BackgroundRun::Post& post) {
            search(
                [&](MovieRow&& row) {
                    if (found->add(std::move(row)))
                        post([this] { rowsWaiting(); });
                },
                stop);
        },
        [this] {
            m_takeTimer->stop();
            takeFound();
            showSearching(false);
            emit searchFinished();
        });
    showSearching(true);
}

void SearchPage::rowsWaiting()
{
    if (m_takeTimer->isActive())
        return;
    const auto since = std::chrono::steady_clock::now() - m_lastTake;
    if (since >= kTakeInterval)
        takeFound();
    else
        m_takeTimer->start(std::chrono::duration_cast<std::chrono::milliseconds>(kTakeInterval - since));
}

void SearchPage::takeFound()
{
    m_lastTake = std::chrono::steady_clock::now();
    if (!m_found)
        return;
    const MovieRows rows = m_found->take();
    if (rows.empty())
        return;
    m_listed += qsizetype(rows.size());
    m_window.ui().lvSearchResult->rows()->appendRows(rows);
    if (m_run->running())
        showSearching(true);
}

void SearchPage::showSearching(bool searching)
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    ui.lblSearchState->setVisible(searching);
    ui.btnStopSearch->setVisible(searching);
    if (!searching)
        return;
    const QString pattern = m_window.context().lang->GetMessageText(QStringLiteral("Searching"));
    ui.lblSearchState->setText(
        formatMessage(patternOr(pattern, u"正在搜索……已找到 %s 个"), QLocale().toString(qlonglong(m_listed))));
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

} // namespace brindlex
