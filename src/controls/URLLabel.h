#pragma once

#include "controls/Label.h"

#include <QColor>

namespace brindlex {

class DesktopServices;

// A label that behaves like a link: a pointing hand over it, an underline (and
// the link colour) while the pointer hovers, and a click hands URL to the
// desktop's shell. URL can come from a language file, so only a web address
// (http or https, with a host) or a mailto: address is ever handed on.
class TURLLabel : public TLabel {
    Q_OBJECT
    Q_PROPERTY(QColor LinkColor READ linkColor WRITE setLinkColor)
    Q_PROPERTY(bool Decoration READ decoration WRITE setDecoration)
    Q_PROPERTY(QString URL READ url WRITE setUrl)

public:
    // What a fresh label opens and shows: a web address and a mail address joined by ";".
    static const QString kDefaultUrl;

    explicit TURLLabel(QWidget* parent = nullptr);
    ~TURLLabel() override;

    void setDesktop(DesktopServices* desktop) { m_desktop = desktop; }

    [[nodiscard]] QColor linkColor() const { return m_linkColor; }
    void setLinkColor(const QColor& colour) { m_linkColor = colour; }
    [[nodiscard]] bool decoration() const { return m_decoration; }
    void setDecoration(bool on) { m_decoration = on; }
    // A plain stored value: it does not change the caption.
    [[nodiscard]] QString url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }

    // Asks the shell to open URL (when it is a safe address), then emits clicked().
    void click();

    // One http/https address with a host, or one mailto: address list.
    [[nodiscard]] static bool isSafeToOpen(const QString& url);

signals:
    void clicked();
    void mouseEnter(QObject* sender);
    void mouseLeave(QObject* sender);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DesktopServices* m_desktop = nullptr;
    QColor m_linkColor = Qt::blue;
    bool m_decoration = true;
    QString m_url;
    QColor m_rememberedColor;
    bool m_pressed = false;
};

} // namespace brindlex
