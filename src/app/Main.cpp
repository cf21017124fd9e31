#include "app/Main.h"

#include "app/ConversionPage.h"
#include "app/DropTarget.h"
#include "app/MoviePictures.h"
#include "app/PackageExport.h"
#include "app/PlaylistPage.h"
#include "app/PropertiesPage.h"
#include "app/SearchPage.h"
#include "app/Theme.h"
#include "controls/FlashPlayer.h"
#include "controls/JpegImage.h"
#include "controls/MovieFilesLink.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "platform/UserFile.h"
#include "ui_Main.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <algorithm>

namespace brindlex {

TfrmBrindlex::TfrmBrindlex(AppContext& context, DesktopServices& desktop, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TfrmBrindlex>()), m_context(context), m_desktop(desktop)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(512, 363);
    applyFlatTheme(this);
    createDialogs();

    m_ui->imgLogo->setPicture(loadBanner());
    m_ui->URLWeb->setDesktop(&m_desktop);
    m_ui->URLEmail->setDesktop(&m_desktop);
    m_ui->clbBGColor->setDesktop(&m_desktop);
    m_ui->pgcBrindlex->setCurrentWidget(m_ui->tsAbout);
    const MessageLookup messages = [this](const QString& key) { return m_context.lang->GetMessageText(key); };
    for (FlashPlayer* preview : {m_ui->Swflash, m_ui->SwfPreview})
        preview->setMessageLookup(messages);
    m_ui->lblMovieFiles->setPlayer(m_ui->Swflash);
    m_ui->lblPreviewFiles->setPlayer(m_ui->SwfPreview);
    for (MovieFilesLink* line : {m_ui->lblMovieFiles, m_ui->lblPreviewFiles})
        line->setMessageLookup(messages);

    m_conversionPage = new ConversionPage(*this);
    m_propertiesPage = new PropertiesPage(*this);
    m_searchPage = new SearchPage(*this);
    m_playlistPage = new PlaylistPage(*this);
    m_moviePictures = new MoviePictures(*this);
    m_packageExport = new PackageExport(*this);

    connect(m_ui->cbLanguage, &QComboBox::activated, this, guarded([this](int index) { cbLanguageChange(index); }));

    // A drag that rests on a tab shows its page, so that a file from the file
    // manager can reach a page that is not in front.
    m_ui->pgcBrindlex->tabBar()->setChangeCurrentOnDrag(true);
    m_ui->pgcBrindlex->tabBar()->setAcceptDrops(true);
    // Files dropped on the About page go where they belong, as named on the command line.
    new DropTarget(
        {m_ui->tsAbout}, m_desktop,
        [](const QStringList& paths) {
            return std::any_of(paths.begin(), paths.end(), [](const QString& path) { return fileStatus(path).exists; });
        },
        [this](const QStringList& paths) { openFiles(paths); });

    runGuarded(m_desktop, [this] { FormCreate(); });
}

TfrmBrindlex::~TfrmBrindlex() = default;

void TfrmBrindlex::createDialogs()
{
    using Kind = CommonDialog::Kind;
    OpenEXEFlash = new CommonDialog(Kind::Open, QStringLiteral("OpenEXEFlash"), this);
    // Linux projectors have no extension, and a Mac bundle is reached through the files in it.
    OpenEXEFlash->setFilter(QStringLiteral("Flash Projector(*.exe)|*.exe|All files(*)|*"));
    OpenEXEFlash->setAllowMultiSelect(true);
    OpenEXEFlash->setTitle(QStringLiteral("添加到转换列表"));

    OpenFlash = new CommonDialog(Kind::Open, QStringLiteral("OpenFlash"), this);
    OpenFlash->setFilter(QStringLiteral("ShockwaveFlash(*.swf)|*.swf"));
    OpenFlash->setAllowMultiSelect(true);

    OpenPlaylist = new CommonDialog(Kind::Open, QStringLiteral("OpenPlaylist"), this);
    OpenPlaylist->setFilter(QStringLiteral("Pavanor Playlist(*.kvl)|*.kvl"));
    OpenPlaylist->setTitle(QStringLiteral("打开Pavanor播放列表"));

    SavePlaylist = new CommonDialog(Kind::Save, QStringLiteral("SavePlaylist"), this);
    SavePlaylist->setFilter(QStringLiteral("Pavanor Playlist(*.kvl)|*.kvl"));
    SavePlaylist->setDefaultExt(QStringLiteral("kvl"));
    SavePlaylist->setOverwritePrompt(true);
    SavePlaylist->setTitle(QStringLiteral("保存Pavanor播放列表"));
}

void TfrmBrindlex::FormCreate()
{
    TInterLang& lang = *m_context.lang;
    m_ui->cbLanguage->clear();
    m_ui->cbLanguage->addItems(lang.languageNames());
    // The exact name first: where the file system tells case apart, two files
    // may differ in case only, and the remembered one is the user's choice.
    int current = int(lang.languageFiles().indexOf(lang.lngFile()));
    for (int i = 0; current < 0 && i < lang.languageFiles().size(); ++i) {
        if (lang.languageFiles().at(i).compare(lang.lngFile(), Qt::CaseInsensitive) == 0)
            current = i;
    }
    m_ui->cbLanguage->setCurrentIndex(current);
    // A name found only without regard to case means the file that was found.
    if (current >= 0)
        lang.setLngFile(lang.languageFiles().at(current));
    lang.ApplyLanguage(this);
    UpdateColumnCaptions();
    m_ui->stxVer->setText(m_context.fileVersion);
}

void TfrmBrindlex::cbLanguageChange(int index)
{
    TInterLang& lang = *m_context.lang;
    if (index < 0 || index >= lang.languageFiles().size())
        return;
    lang.setLngFile(lang.languageFiles().at(index));
    lang.ApplyLanguage(this);
    UpdateColumnCaptions();
    for (MovieFilesLink* line : {m_ui->lblMovieFiles, m_ui->lblPreviewFiles})
        line->refresh();
    for (FlashPlayer* preview : {m_ui->Swflash, m_ui->SwfPreview})
        preview->wordsChanged();
    emit languageChanged();
}

void TfrmBrindlex::UpdateColumnCaptions()
{
    const TInterLang& lang = *m_context.lang;
    m_ui->lvPlaylist->setColumnCaption(0, lang.GetMessageText(QStringLiteral("MovieTitle")));
    m_ui->lvPlaylist->setColumnCaption(1, lang.GetMessageText(QStringLiteral("Filename")));
    m_moviePictures->UpdateCaptions();
    m_packageExport->UpdateCaptions();
}

void TfrmBrindlex::openFiles(const QStringList& paths)
{
    bool pageShown = false;
    for (const QString& path : paths) {
        const FileKind kind = KindOfFile(path);
        // Shown before the file is opened, so that its message stands over its page.
        if (!pageShown) {
            m_ui->pgcBrindlex->setCurrentWidget(kind == FileKind::Movie      ? m_ui->tsProperty
                                                : kind == FileKind::Playlist ? m_ui->tsPlaylist
                                                                             : m_ui->tsEXE2SWF);
            pageShown = true;
        }
        runGuarded(m_desktop, [&] { openFile(path, kind); });
    }
}

void TfrmBrindlex::openFile(const QString& path, FileKind kind)
{
    switch (kind) {
    case FileKind::Movie:
        m_propertiesPage->openMovie(path);
        return;
    case FileKind::Playlist:
        m_playlistPage->openPlaylist(path);
        return;
    case FileKind::Other:
        break;
    }
    // The queue takes files, even gone ones, as its dialog does; named here,
    // a file that is gone is better said at once. A plain folder is no projector.
    const FileStatus status = fileStatus(path);
    const QStringList entries = status.exists ? ConversionPage::queueEntries({path}) : QStringList();
    if (entries.isEmpty() && status.isFolder)
        throw AppError(refusalMessage({0, FileType::Folder}, path, m_context.lang->messageLookup()));
    if (entries.isEmpty())
        throw AppError::cannotOpenFile(path);
    m_conversionPage->appendToQueue(entries);
}

void TfrmBrindlex::centreOnScreen()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect available = screen->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(available.center());
    move(frame.topLeft());
}

} // namespace brindlex
