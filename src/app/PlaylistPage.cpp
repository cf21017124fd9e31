#include "app/PlaylistPage.h"

#include "app/Main.h"

namespace brindlex {

PlaylistPage::PlaylistPage(TfrmBrindlex& window) : QObject(&window), m_window(window) {}

} // namespace brindlex
