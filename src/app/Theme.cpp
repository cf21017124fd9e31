#include "app/Theme.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QFont>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace brindlex {

namespace {

const QColor kButtonFace(240, 240, 240);
const QColor kHighlight(51, 153, 255);
const QColor kSkyBlue(166, 202, 240);
const QColor kBorder(160, 160, 160);
const QColor kDisabledText(141, 141, 141);

// Fusion, with the check box drawn as a flat box: a style sheet cannot style
// the indicator without replacing its check mark by a picture.
class FlatStyle : public QProxyStyle {
public:
    FlatStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_IndicatorCheckBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const bool enabled = option->state & State_Enabled;
        const bool hover = enabled && (option->state & State_MouseOver);
        const QRect box = option->rect.adjusted(0, 0, -1, -1);
        painter->save();
        painter->setPen(hover ? kHighlight : kBorder);
        painter->setBrush(!enabled ? kButtonFace : hover ? kSkyBlue : QColor(Qt::white));
        painter->drawRect(box);
        if (option->state & (State_On | State_NoChange)) {
            painter->setRenderHint(QPainter::Antialiasing);
            QPen tick(enabled ? QColor(Qt::black) : kDisabledText, 1.6);
            painter->setPen(tick);
            const QRectF r = QRectF(box).adjusted(2.5, 2.5, -2.5, -2.5);
            if (option->state & State_NoChange) {
                painter->drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
            } else {
                const QPointF points[] = {{r.left(), r.top() + r.height() * 0.5},
                                          {r.left() + r.width() * 0.4, r.bottom()},
                                          {r.right(), r.top()}};
                painter->drawPolyline(points, 3);
            }
        }
        painter->restore();
    }
};

QPalette flatPalette()
{
    QPalette p(kButtonFace);
    p.setColor(QPalette::Window, kButtonFace);
    p.setColor(QPalette::Button, kButtonFace);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, kButtonFace);
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Highlight, kHighlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, kDisabledText);
    p.setColor(QPalette::Disabled, QPalette::Base, kButtonFace);
    return p;
}

// Colours and borders only: a font rule here would pin the controls' fonts
// against the window font that language files set.
QString flatStyleSheet()
{
    return QStringLiteral(R"(
QPushButton {
    background-color: rgb(240, 240, 240);
    border: 1px solid rgb(160, 160, 160);
    padding: 0px 2px;
}
QPushButton:hover { background-color: rgb(166, 202, 240); border-color: palette(highlight); }
QPushButton:pressed { background-color: rgb(128, 178, 232); border-color: palette(highlight); }
QPushButton:focus { border-color: palette(highlight); }
QPushButton:disabled { border-color: rgb(200, 200, 200); }

QLineEdit {
    background-color: white;
    border: 1px solid rgb(160, 160, 160);
    padding: 0px 1px;
}
QLineEdit:hover, QLineEdit:focus { border-color: palette(highlight); }
QLineEdit:disabled { background-color: rgb(240, 240, 240); border-color: rgb(200, 200, 200); }

QComboBox {
    background-color: white;
    border: 1px solid rgb(160, 160, 160);
    padding: 0px 2px;
}
QComboBox:hover, QComboBox:focus, QComboBox:on { border-color: palette(highlight); }

QCheckBox { spacing: 4px; }

QGroupBox {
    border: 1px solid rgb(160, 160, 160);
    margin-top: 6px;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 7px;
    padding: 0px 2px;
}

QTabWidget::pane { border: none; }
QTabWidget::tab-bar { left: 2px; }
QTabBar::tab {
    background-color: rgb(240, 240, 240);
    border: 1px solid transparent;
    padding: 2px 8px;
    margin: 2px 2px 2px 0px;
}
QTabBar::tab:hover { background-color: rgb(166, 202, 240); border-color: palette(highlight); }
QTabBar::tab:selected { background-color: white; border-color: rgb(160, 160, 160); }
QTabBar::tab:selected:hover { border-color: palette(highlight); }

QProgressBar {
    border: 1px solid rgb(160, 160, 160);
    background-color: white;
}
QProgressBar::chunk { background-color: palette(highlight); }
)");
}

} // namespace

void installFontSubstitutes()
{
    // WenQuanYi Micro Hei is close to the design's 12-pixel Song face in line
    // height (14 px), so two-line captions still fit their 33-pixel labels.
    const QStringList chinese{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")};
    for (const char* face : {"宋体", "新宋体", "SimSun", "NSimSun"})
        QFont::insertSubstitutions(QString::fromUtf8(face), chinese);

    // Nimbus Sans has Arial's widths; the Chinese faces follow for mixed texts.
    const QStringList latin = QStringList{QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")} + chinese;
    for (const char* face : {"Tahoma", "Arial", "MS Sans Serif"})
        QFont::insertSubstitutions(QLatin1String(face), latin);
}

void applyFlatTheme(QWidget* window)
{
    if (!window)
        return;
    // One style object for every themed window; it lives as long as the application.
    static QStyle* style = [] {
        auto* s = new FlatStyle;
        s->setParent(qApp);
        return s;
    }();
    // Without this, polishing by a style sheet pins each control's inherited
    // font as if it were its own, and a later change of the window font (a
    // language file's Font section) no longer reaches the controls.
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles, true);
    window->setStyle(style);
    window->setPalette(flatPalette());
    window->setStyleSheet(flatStyleSheet());
    // A drop-down list opens in a window of its own, which the window's
    // palette does not reach, and its default delegate ignores the style
    // sheet: the item under the mouse would be white on white.
    for (QComboBox* box : window->findChildren<QComboBox*>()) {
        box->setItemDelegate(new QStyledItemDelegate(box));
        box->view()->setPalette(flatPalette());
    }
}

} // namespace brindlex
