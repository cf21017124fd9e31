#pragma once

// The movie properties page: a movie's header beside its preview, and its
// patching. The open movie's path is the preview's Movie value; the page keeps
// no other record of it.

#include "swf/Condition.h"
#include "swf/MovieHeader.h"
#include "swf/Reader.h"
#include "package/PlayerBundleOpen.h"
#include "platform/FileSystemName.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace brindlex {

class BackgroundRun;
class ConditionReader;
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

    // Whether a compressed movie is being written anew. Until it is done,
    // Open, Close, Refresh and Save wait (disabled), and nothing is dropped.
    [[nodiscard]] bool saving() const;
    // Stops a save that is under way and waits for its thread: for a window
    // that closes. The movie is then as it was (the new copy is dropped).
    void finish();
    // Whether a bundle is being opened; what is opened meanwhile waits for it.
    [[nodiscard]] bool unpacking() const;

signals:
    // A save that ran off the window's thread is over, whatever its outcome.
    void saveFinished();
    // A bundle's opening is over, whatever its outcome.
    void bundleOpened();

private:
    // Open's steps once a file is chosen.
    void showChosenMovie(const QString& path);
    void startCompressedSave(const QString& path, const QString& frameRate, std::optional<quint32> colour);
    // Holds the buttons while a save or an unpacking runs, and puts them back after.
    void showBusy(bool busy, bool endless);
    // Unpacks a bundle off the window's thread, then shows its movie; with
    // `readFirst`, as openMovie does, a refused movie leaves the shown one.
    void openBundle(const QString& path, bool readFirst);
    void showBundle(const QString& path, const OpenedPlayerBundle& bundle, bool readFirst);
    void showCondition(const std::optional<SwfTagFacts>& condition);
    // The shown values that are words of the language (the size's note, the
    // state and the script), made from what is kept below.
    void showWords();

    TfrmBrindlex& m_window;
    BackgroundRun* m_saveRun;
    BackgroundRun* m_unpackRun;
    ConditionReader* m_conditions;
    // How the shown movie is stored: a compressed one is saved off the window's thread.
    SwfCompression m_shownCompression = SwfCompression::None;
    // The buttons as they were when a save began, put back when it ends.
    bool m_closeWasEnabled = false;
    bool m_refreshWasEnabled = false;
    bool m_saveWasEnabled = false;
    // The file as the shown values were read from it: a compressed movie is
    // written anew, so a save must not replace a file that changed since.
    std::optional<FileStamp> m_shownStamp;
    // What the words are made from: the shown header, and the movie's
    // condition once it is known (m_checking until then).
    std::optional<MovieProperties> m_shownMovie;
    std::shared_ptr<void> m_bundle;
    // The zipped bundle m_bundle was unpacked from, and the movie's copy in
    // it: a change saved to the copy would vanish with it.
    QString m_bundleFile;
    QString m_bundleCopy;
    std::optional<SwfTagFacts> m_condition;
    bool m_checking = false;
};

} // namespace brindlex
