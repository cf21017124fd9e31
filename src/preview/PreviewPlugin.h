#pragma once

#include "controls/PreviewEngine.h"

#include <QObject>

namespace brindlex {

// The module's root object: the program finds the engine through it.
class PreviewPlugin : public QObject, public PreviewEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID BrindlexPreviewEngine_iid)
    Q_INTERFACES(brindlex::PreviewEngine)

public:
    PreviewPlugin();

    std::unique_ptr<PreviewSurface> createSurface(QWidget* parent, const QString& playerFolder,
                                                  PreviewListener& listener) override;
    void prepareOpenGLWindow(QWidget* host) override;
    std::unique_ptr<ThumbnailRenderer> createThumbnailRenderer(const QString& playerFolder) override;
};

} // namespace brindlex
