#include "app/PropertiesPage.h"

#include "app/BackgroundRun.h"
#include "app/ConditionReader.h"
#include "app/ConditionText.h"
#include "app/DropTarget.h"
#include "app/ErrorDisplay.h"
#include "app/Main.h"
#include "platform/MessageFormat.h"
#include "lang/PropertyTable.h"
#include "package/PlayerBundleOpen.h"
#include "collection/FileKind.h"
#include "swf/MovieHeader.h"
#include "ui_Main.h"

#include <QHash>

namespace brindlex {

namespace {

// Set on the preview's Movie to show nothing.
const QString kNoMovie = QStringLiteral("http://");

// OpenFlash as the page uses it: one file, the page's own title; put back as
// the playlist page expects it however the handler ends.
class SingleMovieChoice {
public:
    SingleMovieChoice(CommonDialog& dialog, const QString& title) : m_dialog(dialog)
    {
        m_dialog.setTitle(title);
        m_dialog.setAllowMultiSelect(false);
    }
    ~SingleMovieChoice()
    {
        m_dialog.setAllowMultiSelect(true);
        m_dialog.setTitle(QString());
    }
    SingleMovieChoice(const SingleMovieChoice&) = delete;
    SingleMovieChoice& operator=(const SingleMovieChoice&) = delete;

private:
    CommonDialog& m_dialog;
};

// A message that carries a number.
QString messageWithNumber(const TInterLang& lang, const QString& key, const QString& builtIn, const QString& number)
{
    return formatMessage(patternOr(lang.GetMessageText(key), builtIn), number);
}

// The save's messages as the language has them now: the save's thread must
// not ask the language manager, which the window may change meanwhile.
MessageLookup saveMessages(const TInterLang& lang)
{
    QHash<QString, QString> texts;
    for (const char* key : {"NotFlash", "MovieChanged", "InvalidNum"})
        texts.insert(QLatin1String(key), lang.GetMessageText(QLatin1String(key)));
    return [texts](const QString& key) { return texts.value(key, key); };
}

// The size the header declares is the decoded one; a compressed file says so,
// and its hint gives the size on disk.
QString fileSizeText(const MovieProperties& movie, const TInterLang& lang)
{
    const QString declared = QString::number(movie.fileLength);
    if (movie.compression == SwfCompression::None)
        return declared;
    return messageWithNumber(lang, QStringLiteral("CompressedSize"), QStringLiteral("%s（压缩）"), declared);
}

QString fileSizeHint(const MovieProperties& movie, const TInterLang& lang)
{
    const QString onDisk = QString::number(movie.sizeOnDisk);
    switch (movie.compression) {
    case SwfCompression::Zlib:
        return messageWithNumber(lang, QStringLiteral("ZlibSizeHint"),
                                 QStringLiteral("动画解压后的长度，即文件头中声明的值。文件在磁盘上占 %s 字节，用zlib压缩（CWS）；保存后仍按同样方式压缩"),
                                 onDisk);
    case SwfCompression::Lzma:
        return messageWithNumber(lang, QStringLiteral("LzmaSizeHint"),
                                 QStringLiteral("动画解压后的长度，即文件头中声明的值。文件在磁盘上占 %s 字节，用LZMA压缩（ZWS）；保存后仍按同样方式压缩"),
                                 onDisk);
    case SwfCompression::None: break;
    }
    return {};
}

// A compressed movie's note takes the place of the value's hint while the movie
// is shown; the hint a language file gave is put back after.
void showSizeNote(QWidget& value, const QString& note)
{
    static constexpr char kLanguageHint[] = "brindlexLanguageHint";
    const QVariant languageHint = value.property(kLanguageHint);
    if (note.isEmpty()) {
        if (languageHint.isValid()) {
            value.setToolTip(languageHint.toString());
            value.setProperty(kLanguageHint, QVariant());
        }
        return;
    }
    if (!languageHint.isValid())
        value.setProperty(kLanguageHint, value.toolTip());
    // As rich text, so that a note longer than the window is wrapped.
    value.setToolTip(QStringLiteral("<p>") + note.toHtmlEscaped() + QStringLiteral("</p>"));
}

} // namespace

PropertiesPage::PropertiesPage(TfrmBrindlex& window)
    : QObject(&window), m_window(window), m_saveRun(new BackgroundRun(this)), m_unpackRun(new BackgroundRun(this)),
      m_conditions(new ConditionReader(
          [this](int, const std::optional<SwfTagFacts>& condition) { showCondition(condition); }, this))
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    ui.pbSaveProp->hide();
    connect(ui.btnOpenSWF, &QPushButton::clicked, this, m_window.guarded([this](bool) { btnOpenSWFClick(); }));
    connect(ui.btnRefreshSWF, &QPushButton::clicked, this, m_window.guarded([this](bool) { btnRefreshSWFClick(); }));
    connect(ui.btnCloseSWF, &QPushButton::clicked, this, m_window.guarded([this](bool) { btnCloseSWFClick(); }));
    connect(ui.btnSaveProp, &QPushButton::clicked, this, m_window.guarded([this](bool) { btnSavePropClick(); }));
    // These show the open movie's path and values: a change of language must not replace them.
    for (QWidget* shown : std::initializer_list<QWidget*>{ui.lblSWFFile, ui.stxFileSize, ui.stxFileVer,
                                                           ui.stxFrameCount, ui.stxDimensions, ui.stxMovieState,
                                                           ui.stxScript})
        shown->setProperty(kUsersDataProperty, QStringLiteral("Caption"));

    // One movie dropped anywhere on the page, the preview and the frame-rate edit included.
    new DropTarget(
        {ui.tsProperty, ui.ledFrameRate}, m_window.desktop(),
        [this](const QStringList& paths) {
            return !saving() && !unpacking() && paths.size() == 1 && KindOfFile(paths.first()) == FileKind::Movie;
        },
        [this](const QStringList& paths) { openMovie(paths.first()); });
    connect(&m_window, &TfrmBrindlex::languageChanged, this, [this] { showWords(); });
}

void PropertiesPage::btnOpenSWFClick()
{
    const SingleMovieChoice choice(*m_window.OpenFlash, m_window.context().lang->GetMessageText(QStringLiteral("OpenSWF")));
    QStringList chosen;
    if (!m_window.desktop().runOpenDialog(*m_window.OpenFlash, chosen) || chosen.isEmpty())
        return;
    if (isPlayerBundleName(chosen.first()))
        openBundle(chosen.first(), false);
    else
        showChosenMovie(chosen.first());
}

void PropertiesPage::openMovie(const QString& path)
{
    // The save writes the shown movie, an unpacking bundle is about to be
    // shown: what comes next waits for it.
    if (saving()) {
        connect(this, &PropertiesPage::saveFinished, this, m_window.guarded([this, path] { openMovie(path); }),
                Qt::SingleShotConnection);
        return;
    }
    if (unpacking()) {
        connect(this, &PropertiesPage::bundleOpened, this, m_window.guarded([this, path] { openMovie(path); }),
                Qt::SingleShotConnection);
        return;
    }
    if (isPlayerBundleName(path)) {
        openBundle(path, true);
        return;
    }
    (void)ReadMovieHeader(path, m_window.context().lang->messageLookup());
    showChosenMovie(path);
}

void PropertiesPage::openBundle(const QString& path, bool readFirst)
{
    // A zipped bundle unpacks up to a gigabyte: off the window's thread,
    // with the page's buttons held as a save holds them.
    showBusy(true, true);
    m_unpackRun->start(
        [this, path, readFirst, messages = m_window.context().lang->messageSnapshot()](std::stop_token,
                                                                                          const BackgroundRun::Post& post) {
            try {
                auto bundle = std::make_shared<OpenedPlayerBundle>(openPlayerBundle(path, kMaxBundleBytes, messages));
                post([this, path, readFirst, bundle] {
                    showBusy(false, true);
                    m_window.guarded([&] { showBundle(path, *bundle, readFirst); })();
                });
            } catch (const AppError& error) {
                post([this, message = error.message()] {
                    showBusy(false, true);
                    showError(m_window.desktop(), message);
                });
            } catch (const std::exception& error) {
                post([this, message = QString::fromLocal8Bit(error.what())] {
                    showBusy(false, true);
                    showError(m_window.desktop(), message);
                });
            }
        },
        [this] { emit bundleOpened(); });
}

void PropertiesPage::showBundle(const QString& path, const OpenedPlayerBundle& bundle, bool readFirst)
{
    // Read first, a movie that is refused leaves the open one as it was.
    if (readFirst)
        (void)ReadMovieHeader(bundle.movie, m_window.context().lang->messageLookup());
    m_bundle = bundle.scratch;
    m_bundleFile = m_bundle ? path : QString();
    m_bundleCopy = m_bundle ? bundle.movie : QString();
    showChosenMovie(bundle.movie);
}

bool PropertiesPage::unpacking() const
{
    return m_unpackRun->running();
}

void PropertiesPage::showChosenMovie(const QString& path)
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    ui.Swflash->setBGColor(QString());
    ui.Swflash->setMovie(path);
    ShowMovieProperties(path);
    ui.btnCloseSWF->setEnabled(true);
    ui.btnRefreshSWF->setEnabled(true);
}

void PropertiesPage::btnRefreshSWFClick()
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    const QString path = ui.Swflash->movie();
    // Passing through an empty preview makes it load the file afresh.
    ui.Swflash->setMovie(kNoMovie);
    ui.Swflash->setBGColor(QString());
    ui.Swflash->setMovie(path);
    ShowMovieProperties(path);
}

void PropertiesPage::btnCloseSWFClick()
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    ui.btnCloseSWF->setEnabled(false);
    ui.btnRefreshSWF->setEnabled(false);
    ui.btnSaveProp->setEnabled(false);
    ui.Swflash->setMovie(kNoMovie);
    ui.Swflash->setBackgroundColor(0xFFFFFF);
    ui.Swflash->setBackgroundColor(-1);
    ui.lblSWFFile->setText(QString());
    ClearMovieProperties();
}

void PropertiesPage::btnSavePropClick()
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    const TInterLang& lang = *m_window.context().lang;
    // A disabled colour list means the movie has no colour of its own to change.
    std::optional<quint32> colour;
    if (ui.clbBGColor->isEnabled())
        colour = ui.clbBGColor->selectedColour();
    if (saving())
        return;
    if (!m_bundleCopy.isEmpty() && ui.Swflash->movie() == m_bundleCopy)
        throw AppError(formatMessage(patternOr(lang.GetMessageText(QStringLiteral("BundleCopyNotSaved")),
                                               u"%s 中的动画是解压出的临时副本，保存的修改会随副本一起丢失。请先解压游戏包，再打开其中的动画进行修改"),
                                     fileNameForDisplay(m_bundleFile)));
    // An uncompressed movie is patched in place, a few bytes: at once. A
    // compressed one is written anew, which takes a while for a large movie.
    if (m_shownCompression != SwfCompression::None) {
        startCompressedSave(ui.Swflash->movie(), ui.ledFrameRate->text(), colour);
        return;
    }
    m_shownStamp = SaveMovieProperties(ui.Swflash->movie(), ui.ledFrameRate->text(), colour, lang.messageLookup(),
                                       m_shownStamp);
}

void PropertiesPage::startCompressedSave(const QString& path, const QString& frameRate, std::optional<quint32> colour)
{
    const MessageLookup messages = saveMessages(*m_window.context().lang);
    const std::optional<FileStamp> shown = m_shownStamp;
    showBusy(true, false);
    m_saveRun->start(
        [this, path, frameRate, colour, messages, shown](std::stop_token stop, const BackgroundRun::Post& post) {
            int shownPermille = -1;
            const ReencodeProgress progress = [&](qint64 done, qint64 total) {
                const int permille = total > 0 ? int(qMin<qint64>(1000, done * 1000 / total)) : 0;
                if (permille != shownPermille) {
                    shownPermille = permille;
                    post([this, permille] { m_window.ui().pbSaveProp->setValue(permille); });
                }
                return !stop.stop_requested();
            };
            try {
                const std::optional<FileStamp> saved =
                    SaveMovieProperties(path, frameRate, colour, messages, shown, progress);
                post([this, saved] { m_shownStamp = saved; });
            } catch (const SaveStopped&) {
                // The window is closing: the movie stays as it was.
            } catch (const AppError& error) {
                post([this, message = error.message()] { showError(m_window.desktop(), message); });
            } catch (const std::exception& error) {
                post([this, message = QString::fromLocal8Bit(error.what())] { showError(m_window.desktop(), message); });
            }
        },
        [this] {
            showBusy(false, false);
            emit saveFinished();
        });
}

bool PropertiesPage::saving() const
{
    return m_saveRun->running();
}

void PropertiesPage::finish()
{
    m_saveRun->stop();
    m_saveRun->wait();
    m_unpackRun->stop();
    m_unpackRun->wait();
}

void PropertiesPage::showBusy(bool busy, bool endless)
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    if (busy) {
        m_closeWasEnabled = ui.btnCloseSWF->isEnabled();
        m_refreshWasEnabled = ui.btnRefreshSWF->isEnabled();
        m_saveWasEnabled = ui.btnSaveProp->isEnabled();
    }
    ui.btnOpenSWF->setEnabled(!busy);
    ui.btnCloseSWF->setEnabled(!busy && m_closeWasEnabled);
    ui.btnRefreshSWF->setEnabled(!busy && m_refreshWasEnabled);
    ui.btnSaveProp->setEnabled(!busy && m_saveWasEnabled);
    // A save counts its permille; an unpacking shows only that it goes on.
    ui.pbSaveProp->setRange(0, busy && endless ? 0 : 1000);
    ui.pbSaveProp->setValue(0);
    ui.pbSaveProp->setVisible(busy);
}

void PropertiesPage::showCondition(const std::optional<SwfTagFacts>& condition)
{
    m_checking = false;
    m_condition = condition;
    showWords();
}

void PropertiesPage::showWords()
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    const TInterLang& lang = *m_window.context().lang;
    if (m_shownMovie) {
        ui.stxFileSize->setText(fileSizeText(*m_shownMovie, lang));
        showSizeNote(*ui.stxFileSize, fileSizeHint(*m_shownMovie, lang));
    }
    const MessageLookup messages = lang.messageLookup();
    ui.stxMovieState->setText(m_checking    ? conditionCheckingText(messages)
                              : m_condition ? conditionStateText(*m_condition, messages)
                                            : QString());
    ui.stxScript->setText(m_condition && !m_checking ? conditionScriptText(*m_condition, messages) : QString());
}

void PropertiesPage::ShowMovieProperties(const QString& path)
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    const TInterLang& lang = *m_window.context().lang;
    ui.lblSWFFile->setText(path);
    ui.btnSaveProp->setEnabled(false);
    m_shownStamp.reset();
    // A file that does not open leaves the values as they were; one that
    // opens is cleared first and stays cleared when it is refused.
    const MovieProperties movie = ReadMovieHeader(
        path, lang.messageLookup(), [this] { ClearMovieProperties(); });
    m_shownMovie = movie;
    ui.stxFileVer->setText(QString::number(movie.version));
    ui.stxFrameCount->setText(QString::number(ui.Swflash->totalFrames()));
    ui.stxDimensions->setText(QStringLiteral("%1 X %2").arg(movie.width).arg(movie.height));
    ui.ledFrameRate->setText(QString::number(movie.frameRate));
    ui.clbBGColor->setEnabled(movie.backgroundColour.has_value());
    if (movie.backgroundColour)
        ui.clbBGColor->selectColour(*movie.backgroundColour);
    ui.clbBGColor->update();
    m_shownStamp = movie.stamp;
    m_shownCompression = movie.compression;
    // The state and the script need the whole movie read: they follow.
    m_checking = true;
    m_condition.reset();
    showWords();
    m_conditions->ask(0, path);
    ui.btnSaveProp->setEnabled(true);
}

void PropertiesPage::ClearMovieProperties()
{
    Ui::TfrmBrindlex& ui = m_window.ui();
    ui.stxFileSize->setText(QString());
    showSizeNote(*ui.stxFileSize, QString());
    ui.stxFileVer->setText(QString());
    ui.stxFrameCount->setText(QString());
    ui.stxDimensions->setText(QString());
    m_conditions->forget();
    m_shownMovie.reset();
    m_checking = false;
    m_condition.reset();
    ui.stxMovieState->setText(QString());
    ui.stxScript->setText(QString());
    ui.ledFrameRate->setText(QString());
    ui.clbBGColor->setEnabled(true);
    ui.clbBGColor->selectIndex(0);
}

} // namespace brindlex
