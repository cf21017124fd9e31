#pragma once

// TfrmBrindlex: the main window. It owns its design, the four common dialogs
// and one binder per page; handlers stay thin and run through the error wrapper.

#include "app/ErrorDisplay.h"
#include "app/Init.h"
#include "collection/FileKind.h"
#include "platform/CommonDialog.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TfrmBrindlex;
}

namespace brindlex {

class DesktopServices;
class ConversionPage;
class PropertiesPage;
class SearchPage;
class PlaylistPage;
class MoviePictures;
class PackageExport;

class TfrmBrindlex : public QWidget {
    Q_OBJECT

public:
    // Builds the window from its design and runs FormCreate; an error there is
    // shown and the window still opens.
    TfrmBrindlex(AppContext& context, DesktopServices& desktop, QWidget* parent = nullptr);
    ~TfrmBrindlex() override;

    [[nodiscard]] Ui::TfrmBrindlex& ui() { return *m_ui; }
    [[nodiscard]] AppContext& context() { return m_context; }
    [[nodiscard]] DesktopServices& desktop() { return m_desktop; }

    // One binder per page; each holds that page's handlers.
    [[nodiscard]] ConversionPage& conversionPage() { return *m_conversionPage; }
    [[nodiscard]] PropertiesPage& propertiesPage() { return *m_propertiesPage; }
    [[nodiscard]] SearchPage& searchPage() { return *m_searchPage; }
    [[nodiscard]] PlaylistPage& playlistPage() { return *m_playlistPage; }
    [[nodiscard]] MoviePictures& moviePictures() { return *m_moviePictures; }
    [[nodiscard]] PackageExport& packageExport() { return *m_packageExport; }

    CommonDialog* OpenEXEFlash;
    CommonDialog* OpenFlash;
    CommonDialog* OpenPlaylist;
    CommonDialog* SavePlaylist;

    void FormCreate();
    void cbLanguageChange(int index);
    void UpdateColumnCaptions();

    // Sends each file where it belongs, in order: a movie opens on the
    // properties page, a playlist loads on the playlist page, anything else
    // joins the conversion queue. The page of the first file named is shown.
    // A file that fails shows the message its page gives it, and the next
    // file goes on. For files named on the command line or dropped on the
    // About page.
    void openFiles(const QStringList& paths);

    // Places the window in the middle of its screen.
    void centreOnScreen();

signals:
    // Another language file was chosen and the captions were applied: texts a
    // page makes itself (from values it keeps) are made anew.
    void languageChanged();

public:
    // Wraps a handler so that an error leaving it is shown.
    template <typename Handler>
    auto guarded(Handler handler)
    {
        return [this, handler](auto&&... args) { runGuarded(m_desktop, [&] { handler(args...); }); };
    }

private:
    void createDialogs();
    void openFile(const QString& path, FileKind kind);

    std::unique_ptr<Ui::TfrmBrindlex> m_ui;
    AppContext& m_context;
    DesktopServices& m_desktop;
    // Owned through Qt's parent chain as well; these are views of them.
    ConversionPage* m_conversionPage = nullptr;
    PropertiesPage* m_propertiesPage = nullptr;
    SearchPage* m_searchPage = nullptr;
    PlaylistPage* m_playlistPage = nullptr;
    MoviePictures* m_moviePictures = nullptr;
    PackageExport* m_packageExport = nullptr;
};

} // namespace brindlex
