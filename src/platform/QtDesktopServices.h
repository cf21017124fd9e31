#pragma once

// The desktop seam on Qt: real dialogs, the colour dialog, the error box and
// the desktop's "open".

#include "platform/DesktopServices.h"

#include <QPointer>
#include <QWidget>

namespace brindlex {

class QtDesktopServices final : public DesktopServices {
public:
    // Dialogs and boxes are owned by `parent` once it is set.
    void setParentWindow(QWidget* parent) { m_parent = parent; }

    bool runOpenDialog(CommonDialog& dialog, QStringList& chosen) override;
    bool runSaveDialog(CommonDialog& dialog, QString& chosen) override;
    using DesktopServices::browseForFolder;
    bool browseForFolder(const QString& title, QString& folder, const QString& startFolder) override;
    bool pickColour(quint32 colour, quint32& picked) override;
    void openWithShell(const QString& target) override;
    void showErrorBox(const QString& title, const QString& text) override;

private:
    QPointer<QWidget> m_parent;
};

// The modal error box: error icon, one OK button, the text shown as it stands.
void showPlainErrorBox(QWidget* parent, const QString& title, const QString& text);

} // namespace brindlex
