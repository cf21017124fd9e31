#pragma once

// The EXE2SWF page: the queue of projectors and their conversion.

#include <QObject>

namespace brindlex {

class TfrmBrindlex;

class ConversionPage : public QObject {
    Q_OBJECT

public:
    explicit ConversionPage(TfrmBrindlex& window);

private:
    TfrmBrindlex& m_window;
};

} // namespace brindlex
