#include "app/SearchPage.h"

#include "app/Main.h"

namespace brindlex {

SearchPage::SearchPage(TfrmBrindlex& window) : QObject(&window), m_window(window) {}

} // namespace brindlex
