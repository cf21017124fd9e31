#pragma once

#include "controls/Label.h"

namespace brindlex {

// A value shown beside its caption label; it always sizes itself to its text.
class TStaticText : public TLabel {
    Q_OBJECT

public:
    explicit TStaticText(QWidget* parent = nullptr);
};

} // namespace brindlex
