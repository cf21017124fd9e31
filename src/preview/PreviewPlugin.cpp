#include "preview/PreviewPlugin.h"

#include "preview/PreviewProfile.h"
#include "preview/PreviewView.h"

// The page's files are built into the module.
static void initPreviewResources()
{
    Q_INIT_RESOURCE(Preview);
}

namespace brindlex {

PreviewPlugin::PreviewPlugin()
{
    initPreviewResources();
    // The module is loaded once, before the first view asks for the engine,
    // which is early enough for the engine to learn the scheme.
    registerPreviewScheme();
}

std::unique_ptr<PreviewSurface> PreviewPlugin::createSurface(QWidget* parent, const QString& playerFolder,
                                                             PreviewListener& listener)
{
    return std::make_unique<PreviewView>(parent, playerFolder, listener);
}

} // namespace brindlex
