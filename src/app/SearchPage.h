#pragma once

// The search page: movies found in a folder tree or the browser cache, with a preview.

#include <QObject>

namespace brindlex {

class TfrmBrindlex;

class SearchPage : public QObject {
    Q_OBJECT

public:
    explicit SearchPage(TfrmBrindlex& window);

private:
    TfrmBrindlex& m_window;
};

} // namespace brindlex
