#pragma once

// The movie properties page: a movie's header beside its preview, and its
// patching. The open movie's path is the preview's Movie value; the page keeps
// no other record of it.

#include "platform/FileSystemName.h"

#include <QObject>
#include <QString>
#include <optional>

namespace brindlex {

class TfrmBrindlex;

class PropertiesPage : public QObject {
    Q_OBJECT

public:
    explicit PropertiesPage(TfrmBrindlex& window);

    void btnOpenSWFClick();
    void btnRefreshSWFClick();
    void btnCloseSWFClick();
    void btnSavePropClick();

    // Opens the movie at `path` as Open does with a chosen file, but reads it
    // first: a file that does not open or is no movie raises Open's message
    // and leaves the open movie as it was. For dropped and named files.
    void openMovie(const QString& path);

    // Shows the header of the movie at `path` and the preview's frame count,
    // and enables Save. Save stays disabled when the read fails, so that it
    // can never patch a refused file.
    void ShowMovieProperties(const QString& path);
    // Empties the shown values and selects the colour list's custom entry.
    void ClearMovieProperties();

private:
    // Open's steps once a file is chosen.
    void showChosenMovie(const QString& path);

    TfrmBrindlex& m_window;
    // The file as the shown values were read from it: a compressed movie is
    // written anew, so a save must not replace a file that changed since.
    std::optional<FileStamp> m_shownStamp;
};

} // namespace brindlex
