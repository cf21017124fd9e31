#pragma once

#include <QComboBox>

namespace brindlex {

class DesktopServices;

// A drop-down list of colours: first a custom entry whose colour the user
// picks in the colour dialog (black at start), then the 16 standard and the 4
// extended colours. Colour values hold red in the low byte, green in the
// middle byte and blue in the high byte.
class TColorBox : public QComboBox {
    Q_OBJECT

public:
    explicit TColorBox(QWidget* parent = nullptr);

    // Used to ask for the custom colour; nothing is asked while it is null.
    void setDesktop(DesktopServices* desktop) { m_desktop = desktop; }

    // Selects the first entry (the custom one included) holding `colour`; when
    // none does, `colour` becomes the custom entry's colour and that entry is selected.
    void selectColour(quint32 colour);
    void selectIndex(int index) { setCurrentIndex(index); }
    // The selected entry's colour; the custom entry's when nothing is selected.
    [[nodiscard]] quint32 selectedColour() const;

    [[nodiscard]] quint32 colourAt(int index) const;
    [[nodiscard]] quint32 customColour() const { return colourAt(0); }
    void setCustomColour(quint32 colour);

    // "clMoneyGreen" -> "Money Green".
    [[nodiscard]] static QString prettyName(const QString& identifier);
    [[nodiscard]] static QColor toQColor(quint32 colour);

    void showPopup() override;
    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void onActivated(int index);
    void pickCustomColour();
    [[nodiscard]] QIcon swatch(quint32 colour) const;

    DesktopServices* m_desktop = nullptr;
    // Set while the opened list is closing, so that a pick from it (and only
    // from it) can be told from stepping through the closed list.
    bool m_listClosing = false;
};

} // namespace brindlex
