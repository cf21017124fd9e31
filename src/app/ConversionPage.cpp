#include "app/ConversionPage.h"

#include "app/Main.h"

namespace brindlex {

ConversionPage::ConversionPage(TfrmBrindlex& window) : QObject(&window), m_window(window) {}

} // namespace brindlex
