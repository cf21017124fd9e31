#pragma once

#include <QLabel>

class QImage;
class QPixmap;

namespace brindlex {

// A picture. With autoSize on it takes the size of the picture it is given.
class TImage : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)

public:
    explicit TImage(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture);
    void setPicture(const QImage& picture);

    [[nodiscard]] bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

private:
    void fitToPicture();

    bool m_autoSize = false;
};

} // namespace brindlex
