#pragma once

#include <QLineEdit>
#include <QPointer>

namespace brindlex {

class TLabel;

// A one-line edit with a caption label bound to it. The label (EditLabel)
// lives beside the edit, in the edit's parent, and follows the edit when it
// moves, resizes, is shown, hidden, enabled or disabled, and when the label's
// own text changes its size. (Qt holds back the move and resize events of a
// hidden edit; the label catches up when the edit is shown.)
class TLabeledEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(LabelPosition labelPosition READ labelPosition WRITE setLabelPosition)
    Q_PROPERTY(int labelSpacing READ labelSpacing WRITE setLabelSpacing)
    Q_PROPERTY(QString labelText READ labelText WRITE setLabelText)

public:
    enum class LabelPosition { Above, Below, Left, Right };
    Q_ENUM(LabelPosition)

    explicit TLabeledEdit(QWidget* parent = nullptr);
    ~TLabeledEdit() override;

    [[nodiscard]] TLabel* editLabel() const { return m_label; }

    [[nodiscard]] LabelPosition labelPosition() const { return m_position; }
    void setLabelPosition(LabelPosition position);
    // Gap in pixels between the label and the edit.
    [[nodiscard]] int labelSpacing() const { return m_spacing; }
    void setLabelSpacing(int pixels);

    [[nodiscard]] QString labelText() const;
    void setLabelText(const QString& text);

    void setVisible(bool visible) override;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeLabel();

    QPointer<TLabel> m_label;
    LabelPosition m_position = LabelPosition::Above;
    int m_spacing = 3;
};

} // namespace brindlex
