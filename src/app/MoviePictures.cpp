/*
 * Switches movie thumbnails on and off for the search-result and playlist lists together, keeping
 * both context-menu toggles, both hover pictures and the stored setting in step. A
 * ThumbnailProvider makes the small icons and the large pictures. Each pictureReady arms a short
 * single-shot timer whose timeout tells both lists' rows that pictures changed. Hover pictures ask
 * the provider for large pictures, and each largeReady is handed to both of them. apply only
 * changes the state; setShown also saves it.
 */
#include "app/MoviePictures.h"

#include "app/Main.h"
#include "controls/HoverPicture.h"
#include "controls/MovieListView.h"
#include "controls/PreviewModule.h"
#include "controls/ThumbnailProvider.h"
#include "platform/MessageFormat.h"
#include "ui_Main.h"

#include <QAction>

namespace brindlex {

namespace {

const QString kShowPicturesValue = QStringLiteral("ShowPictures");
constexpr int kRepaintDelay = 100;

} // namespace

MoviePictures::MoviePictures(TfrmBrindlex& window)
    : QObject(&window), m_window(window),
      m_provider(std::make_unique<ThumbnailProvider>(ThumbnailCache::user(), PreviewModule::program()))
{
    // With the check in the pictureReady handler, the first picture starts the 100 ms wait and
    // later ones do not restart it, so a steady stream repaints at most once per interval.
    m_repaint.setSingleShot(true);
    m_repaint.setInterval(kRepaintDelay);
    connect(&m_repaint, &QTimer::timeout, this, [this] {
        for (TMovieListView* list : {m_window.ui().lvSearchResult, m_window.ui().lvPlaylist})
            list->rows()->picturesChanged();
    });
    connect(m_provider.get(), &ThumbnailProvider::pictureReady, this, [this] {
        if (!m_repaint.isActive())
            m_repaint.start();
    });
    int at = 0;
    for (TMovieListView* list : {m_window.ui().lvSearchResult, m_window.ui().lvPlaylist}) {
        auto* toggle = new QAction(list);
        toggle->setCheckable(true);
        connect(toggle, &QAction::toggled, this, [this](bool on) { setShown(on); });
        list->addAction(toggle);
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
        // Slot 0 of m_toggle and m_hover belongs to lvSearchResult and slot 1 to lvPlaylist,
        // matching the order of the loop's list.
        m_toggle[at] = toggle;
        m_hover[at++] = new HoverPicture(
            *list, [list](int row) { return list->path(row); },
            [this](const QString& path) { m_provider->requestLarge(path); });
    }
    // Both hover pictures receive every large picture, whichever list asked for it.
    connect(m_provider.get(), &ThumbnailProvider::largeReady, this, [this](const QString& path, const QImage& picture) {
        for (HoverPicture* hover : m_hover)
            hover->answer(path, picture);
    });
    // A missing value counts as on, and only a stored "0" means off. Going through apply rather
    // than setShown means reading the setting does not write it back.
    const std::optional<QString> remembered =
        m_window.context().settings.readString(m_window.context().settingsKey, kShowPicturesValue);
    apply(remembered.value_or(QStringLiteral("1")) != QLatin1String("0"));
}

MoviePictures::~MoviePictures() = default;

bool MoviePictures::isShown() const
{
    return m_provider->isEnabled();
}

void MoviePictures::setShown(bool on)
{
    // An unchanged state returns early, so the setting is not rewritten. A failed write is
    // ignored.
    if (on == isShown())
        return;
    apply(on);
    (void)m_window.context().settings.writeString(m_window.context().settingsKey, kShowPicturesValue,
                                                          on ? QStringLiteral("1") : QStringLiteral("0"));
}

void MoviePictures::apply(bool on)
{
    m_provider->setEnabled(on);
    for (HoverPicture* hover : m_hover)
        hover->hide();
    for (QAction* toggle : m_toggle) {
        // Blocking signals stops setChecked from emitting toggled, which would call setShown
        // again. It also lets the other list's toggle follow silently.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(on);
    }
    for (TMovieListView* list : {m_window.ui().lvSearchResult, m_window.ui().lvPlaylist}) {
        // An empty size takes away the icon space when pictures are off.
        list->setIconSize(on ? ThumbnailProvider::kIconSize : QSize());
        if (on)
            list->rows()->setPictureSource([this](const QString& path) { return QVariant(m_provider->icon(path)); });
        else
            list->rows()->setPictureSource({});
    }
}

void MoviePictures::UpdateCaptions()
{
    const TInterLang& lang = *m_window.context().lang;
    // messageOr takes the language's text for the key and falls back to the built-in text.
    const QString caption = messageOr([&lang](const QString& key) { return lang.GetMessageText(key); },
                                      QStringLiteral("ShowPictures"), u"显示动画缩略图");
    for (QAction* toggle : m_toggle)
        toggle->setText(caption);
}

} // namespace brindlex
