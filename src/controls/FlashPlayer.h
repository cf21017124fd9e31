#pragma once

#include <QString>
#include <QWidget>

namespace brindlex {

// The movie preview. This stand-in keeps the values a page sets and reads
// back and draws an empty frame; it plays nothing.
class FlashPlayer : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Movie READ movie WRITE setMovie)
    Q_PROPERTY(QString BGColor READ bgColor WRITE setBGColor)
    Q_PROPERTY(int BackgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(int TotalFrames READ totalFrames)

public:
    explicit FlashPlayer(QWidget* parent = nullptr);

    // Exactly the text that was set last.
    [[nodiscard]] QString movie() const { return m_movie; }
    void setMovie(const QString& movie);
    [[nodiscard]] QString bgColor() const { return m_bgColor; }
    void setBGColor(const QString& colour) { m_bgColor = colour; }
    [[nodiscard]] int backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(int colour);
    [[nodiscard]] int totalFrames() const { return 0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_movie;
    QString m_bgColor;
    int m_backgroundColor = -1;
};

} // namespace brindlex
