#pragma once

// Pictures of the movies beside their paths in the search results and the
// playlist, and a large one beside the row the pointer rests on. Each list's context menu turns them on and off, for both lists at
// once; the choice is remembered, since a user who turns them off on a slow
// machine or a huge collection wants them off next time too.

#include <QObject>
#include <QTimer>
#include <memory>

class QAction;

namespace brindlex {

class HoverPicture;
class TfrmBrindlex;
class ThumbnailProvider;

class MoviePictures : public QObject {
public:
    explicit MoviePictures(TfrmBrindlex& window);
    ~MoviePictures() override;

    void setShown(bool on);
    [[nodiscard]] bool isShown() const;
    // The menu's words in the window's language.
    void UpdateCaptions();
    [[nodiscard]] ThumbnailProvider& provider() { return *m_provider; }

private:
    void apply(bool on);

    TfrmBrindlex& m_window;
    std::unique_ptr<ThumbnailProvider> m_provider;
    QAction* m_toggle[2] = {};
    // A large picture of the row the pointer rests on, in each list.
    HoverPicture* m_hover[2] = {};
    // Pictures that arrive together are shown with one repaint.
    QTimer m_repaint;
};

} // namespace brindlex
