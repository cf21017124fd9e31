#pragma once

// Export of games as packages from the window: two items in the context
// menus of the search results and the playlist (the selected movies), and in
// the preview's list of what a movie asked for (the movie shown). One movie
// asks for a file name, several for a folder that receives a package each.
// The batch runs off the window's thread; a progress box shows which movie is
// packed, offers Stop, and ends with the result line.

#include "package/PackageLayout.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

class QAction;
class QProgressDialog;

namespace brindlex {

class BackgroundRun;
class CommonDialog;
class TfrmBrindlex;

class PackageExport : public QObject {
    Q_OBJECT
public:
    explicit PackageExport(TfrmBrindlex& window);
    ~PackageExport() override;

    // Asks where, then exports `movies` as packages of `kind`.
    void exportMovies(const QStringList& movies, PackageKind kind);
    void UpdateCaptions();
    // Stops a batch under way and waits for it: for a window that closes.
    void finish();
    // The result line of the last batch, as the progress box showed it.
    [[nodiscard]] const QString& resultLine() const { return m_result; }

private:
    void start(const QStringList& movies, const QStringList& targets, PackageKind kind);
    [[nodiscard]] QString message(const char* key, QStringView builtIn) const;

    TfrmBrindlex& m_window;
    std::unique_ptr<CommonDialog> m_saveDialog;
    BackgroundRun* m_run;
    QPointer<QProgressDialog> m_progress;
    // Bundle and curation, for each list, then for each preview's list of what its movie asked for.
    std::array<QAction*, 8> m_actions {};
    QString m_result;
};

} // namespace brindlex
