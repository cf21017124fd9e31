#pragma once

// The playlist page: the list for the Pavanor player, its files and its HTML page.

#include <QObject>

namespace brindlex {

class TfrmBrindlex;

class PlaylistPage : public QObject {
    Q_OBJECT

public:
    explicit PlaylistPage(TfrmBrindlex& window);

private:
    TfrmBrindlex& m_window;
};

} // namespace brindlex
