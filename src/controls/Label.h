#pragma once

#include <QLabel>

namespace brindlex {

// A caption drawn on its parent's background, always as plain text. With autoSize on it takes the
// size of its text after every change of text or font, so that a language
// file's longer caption is never cut off; a word-wrapped label keeps its width
// and adjusts its height. An empty label keeps its bounds. With autoSize off it
// keeps the bounds it was given.
class TLabel : public QLabel {
    Q_OBJECT
    // Redeclared so that setProperty("text") and the window design reach the
    // resizing setter below.
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
    // A font height in pixels of the label's own (0: the size comes from the parent).
    Q_PROPERTY(int fontPixelSize READ fontPixelSize WRITE setFontPixelSize)

public:
    explicit TLabel(QWidget* parent = nullptr);

    // Hides QLabel::setText: every caption change must be able to resize the label.
    void setText(const QString& text);

    [[nodiscard]] bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

    [[nodiscard]] int fontPixelSize() const;
    void setFontPixelSize(int pixels);

    // Font colour (the palette's window-text colour).
    [[nodiscard]] QColor fontColor() const;
    void setFontColor(const QColor& colour);

signals:
    // The label has just taken the size of its text. Also sent while the label
    // is hidden, when Qt holds back its resize events.
    void autoSized();

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitToText();

    bool m_autoSize = true;
};

} // namespace brindlex
