#include "app/SearchPage.h"

#include "app/ConditionReader.h"
#include "app/ConditionText.h"
#include "app/DropTarget.h"
#include "app/Main.h"
#include "controls/FlashPlayer.h"
#include "controls/MovieListView.h"
#include "controls/MovieRowModel.h"
#include "platform/MessageFormat.h"
#include "lang/PropertyTable.h"
#include "browsercache/Search.h"
#include "collection/FileKind.h"
#include "collection/FindMovies.h"
#include "collection/ContentSearch.h"
#include "platform/AppError.h"
#include "platform/DesktopServices.h"
#include "platform/FileArguments.h"
#include "platform/FileSystemName.h"
#include "ui_Main.h"

#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLocale>
#include <set>
#include <utility>

namespace brindlex {

namespace {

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

// The page's words for a folder it cannot search.
QString folderRefusal(FolderCheck check, const QString& folder, const MessageLookup& messages)
{
    const auto said = [&](const char* key, QStringView builtIn) {
        return formatMessage(patternOr(messages(QLatin1String(key)), builtIn), folder);
    };
    switch (check) {
    case FolderCheck::Missing: return said("SearchFolderMissing", u"无法搜索 %s：没有这个文件夹");
    case FolderCheck::NotAFolder: return said("SearchNotFolder", u"无法搜索 %s：它不是文件夹");
    case FolderCheck::Unreadable:
    case FolderCheck::Listable: break;
    }
    return said("SearchFolderUnreadable", u"无法搜索 %s：文件夹无法读取");
}

} // namespace

SearchPage::SearchPage(TfrmBrindlex& window)
    : QObject(&window), m_window(window), m_stream(new RowStream(this))
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    // Cut-short and damaged movies are marked once the view shows their rows:
    // a search lists as fast as ever, and only a screenful of movies is read.
    m_conditions = new ConditionReader(
        [this](int row, const std::optional<SwfTagFacts>& condition) {
            // A complete movie has no mark: nothing to keep.
            if (condition && condition->state != MovieState::Complete)
                m_window.ui().lvSearchResult->rows()->setCondition(row, *condition);
        },
        this);
    ui.lvSearchResult->rows()->setMarkWanted(
        [this](int row) { m_conditions->ask(row, m_window.ui().lvSearchResult->path(row)); },
        [this](const SwfTagFacts& condition) { return conditionRowMark(condition, m_window.context().lang->messageLookup()); });
    // The marks and the count of a running search are made here, not captions.
    connect(&m_window, &TfrmBrindlex::languageChanged, this, [this] {
        m_window.ui().lvSearchResult->rows()->wordsChanged();
        if (searching())
            showSearching(true);
    });
    connect(ui.btnSearch, &QPushButton::clicked, this, m_window.guarded([this](bool) { btnSearchClick(); }));
    connect(ui.ledSearchFolder, &QLineEdit::returnPressed, this, m_window.guarded([this] { ledSearchFolderEnter(); }));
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
    searchCheckedFolder(folder);
}

void SearchPage::ledSearchFolderEnter()
{
    const QString typed = m_window.ui().ledSearchFolder->text();
    if (typed.trimmed().isEmpty())
        return;
    // Blanks pasted around a name are dropped, unless the name has them.
    QString folder = absoluteFileName(typed);
    if (CheckFolder(folder) == FolderCheck::Missing && typed.trimmed() != typed)
        folder = absoluteFileName(typed.trimmed());
    searchCheckedFolder(folder);
}

void SearchPage::searchCheckedFolder(const QString& folder)
{
    const FolderCheck check = CheckFolder(folder);
    if (check != FolderCheck::Listable)
        throw AppError(folderRefusal(check, folder, m_window.context().lang->messageLookup()));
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
    m_stream->stop();
    showSearching(false);
}

bool SearchPage::searching() const
{
    return m_stream->running();
}

void SearchPage::finish()
{
    m_stream->finish();
}

void SearchPage::startSearch(RowStream::Find search)
{
    m_conditions->forget();
    m_window.ui().lvSearchResult->clear();
    m_stream->start(
        std::move(search),
        [this](MovieRows&& rows) {
            m_window.ui().lvSearchResult->rows()->appendRows(rows);
            if (searching())
                showSearching(true);
        },
        [this] {
            showSearching(false);
            emit searchFinished();
        });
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
        formatMessage(patternOr(pattern, u"正在搜索……已找到 %s 个"), QLocale().toString(qlonglong(m_stream->taken()))));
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
