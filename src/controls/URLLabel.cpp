/*
 * Implements the link label. Hovering swaps in the link colour and an underline, and a left press
 * followed by a left release inside the label counts as a click. A click opens the stored address
 * through the desktop services only when isSafeToOpen accepts it. The default address is a
 * ';'-joined pair, which isSafeToOpen rejects, so a label left at its default shows it as its
 * caption but opens nothing and only emits clicked().
 */
#include "controls/URLLabel.h"

#include "platform/DesktopServices.h"

#include <QMouseEvent>
#include <QRegularExpression>
#include <QUrl>

namespace brindlex {

const QString TURLLabel::kDefaultUrl = QStringLiteral("http://brindlex.example/;mailto:hello@brindlex.example");

TURLLabel::TURLLabel(QWidget* parent) : TLabel(parent), m_url(kDefaultUrl)
{
    setFontColor(Qt::blue);
    setCursor(Qt::PointingHandCursor);
    setText(m_url);
}

TURLLabel::~TURLLabel()
{
    unsetCursor();
}

bool TURLLabel::isSafeToOpen(const QString& url)
{
    // One address only: no blanks or control characters, and no ";" that would
    // join several addresses (the default text is such a pair).
    static const QRegularExpression unsafeCharacters(QStringLiteral("[\\s\\x00-\\x1f\\x7f;]"));
    if (url.isEmpty() || url.contains(unsafeCharacters))
        return false;

    // StrictMode makes a malformed address invalid rather than quietly corrected.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !parsed.host().isEmpty();
    if (scheme == QLatin1String("mailto")) {
        // local@domain, possibly several separated by commas.
        static const QRegularExpression address(QStringLiteral("^[^@,/?#]+@[^@,/?#.][^@,/?#]*$"));
        // Fully decoded, so a percent-encoded ',' or '@' is checked as the character it stands
        // for.
        const QString recipients = parsed.path(QUrl::FullyDecoded);
        if (recipients.isEmpty())
            return false;
        for (const QString& one : recipients.split(QLatin1Char(',')))
            if (!address.match(one).hasMatch())
                return false;
        return true;
    }
    return false;
}

void TURLLabel::click()
{
    // With no desktop set, a click still emits clicked() but opens nothing.
    if (m_desktop && isSafeToOpen(m_url))
        m_desktop->openWithShell(m_url);
    emit clicked();
}

void TURLLabel::enterEvent(QEnterEvent* event)
{
    if (m_decoration) {
        // Remembered so that leaving restores it; the link colour shows only while hovering.
        m_rememberedColor = fontColor();
        setFontColor(m_linkColor);
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
    }
    emit mouseEnter(this);
    TLabel::enterEvent(event);
}

void TURLLabel::leaveEvent(QEvent* event)
{
    if (m_decoration) {
        // Only a hover remembers a colour; a design-time underline goes all the same.
        if (m_rememberedColor.isValid())
            setFontColor(m_rememberedColor);
        QFont f = font();
        f.setUnderline(false);
        setFont(f);
    }
    emit mouseLeave(this);
    TLabel::leaveEvent(event);
}

void TURLLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    TLabel::mousePressEvent(event);
}

void TURLLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared on every release, so a click needs a fresh left press on this label and a left
    // release inside its rectangle; releasing after dragging out cancels it.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    TLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && wasPressed && rect().contains(event->position().toPoint()))
        click();
}

} // namespace brindlex
