#pragma once

#include "controls/PreviewEngine.h"

#include <QPointer>
#include <QWidget>

class QWebEngineProfile;
class QWebEngineView;

namespace brindlex {

// One preview's web view with the player page. The view itself is made
// when its turn comes: pages start one at a time, since two starting
// together share the CPU and each takes twice as long.
class PreviewView : public QWidget, public PreviewSurface {
public:
    PreviewView(QWidget* parent, const QString& playerFolder, PreviewListener& listener);
    ~PreviewView() override;

    QWidget* widget() override { return this; }
    void showMovie(const QString& path, const QString& colour) override;
    void clear(const QString& colour) override;
    [[nodiscard]] bool isPageLoaded() const override { return m_pageLoaded; }
    void runScript(const QString& script, std::function<void(const QVariant&)> done) override;
    [[nodiscard]] qint64 renderProcessId() const override;

    // Called by the page with the lines the page script logs for us.
    void playerMessage(const QString& message);

private:
    void start();
    void makePage();
    void pageLoadFinished(bool ok);
    void showRequested();
    void forgetMovie();
    void stop();
    void finishStarting();
    static void startNext();

    PreviewListener& m_listener;
    QString m_playerFolder;
    QWebEngineView* m_view = nullptr;
    QWebEngineProfile* m_profile = nullptr; // held from start() on
    bool m_pageLoaded = false;
    bool m_starting = false;
    bool m_stopped = false; // the listener has been told; nothing more is said
    // What the page is to show.
    bool m_wantsMovie = false;
    QString m_path;
    QString m_colour;
    QString m_token; // the served name of the current load
};

} // namespace brindlex
