#pragma once

// The movie properties page: a movie's header beside its preview, and its patching.

#include <QObject>

namespace brindlex {

class TfrmBrindlex;

class PropertiesPage : public QObject {
    Q_OBJECT

public:
    explicit PropertiesPage(TfrmBrindlex& window);

private:
    TfrmBrindlex& m_window;
};

} // namespace brindlex
