#include "app/PropertiesPage.h"

#include "app/Main.h"

namespace brindlex {

PropertiesPage::PropertiesPage(TfrmBrindlex& window) : QObject(&window), m_window(window) {}

} // namespace brindlex
