/*
 * Carries out the desktop services with Qt widgets. The open and save methods share one dialog
 * builder fed by the CommonDialog's title, filters and default suffix, and they hand back paths
 * with native separators. The folder browser, colour picker, shell open and error box each wrap
 * one Qt call. Each window is parented to the window set through setParentWindow, or to none when
 * that is unset or has been destroyed.
 */
#include "platform/QtDesktopServices.h"

#include "platform/CommonDialog.h"

#include <QColor>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <memory>

namespace brindlex {

namespace {

QFileDialog* makeFileDialog(QWidget* parent, const CommonDialog& design)
{
    auto* dialog = new QFileDialog(parent);
    // The unique_ptr in each caller deletes the dialog; deleting it on close as well would free it
    // twice.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!design.title().isEmpty())
        dialog->setWindowTitle(design.title());
    const QString filters = design.qtNameFilters();
    if (!filters.isEmpty())
        dialog->setNameFilters(filters.split(QStringLiteral(";;")));
    dialog->setDefaultSuffix(design.defaultExt());
    dialog->setSizeGripEnabled(true);
    return dialog;
}

} // namespace

bool QtDesktopServices::runOpenDialog(CommonDialog& design, QStringList& chosen)
{
    std::unique_ptr<QFileDialog> dialog(makeFileDialog(m_parent, design));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A single name may be typed even when no such file exists yet; the
    // callers deal with missing files themselves.
    dialog->setFileMode(design.allowMultiSelect() ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    chosen.clear();
    for (const QString& file : dialog->selectedFiles())
        chosen << QDir::toNativeSeparators(file);
    // An accepted dialog with nothing selected still counts as a cancel.
    return !chosen.isEmpty();
}

bool QtDesktopServices::runSaveDialog(CommonDialog& design, QString& chosen)
{
    std::unique_ptr<QFileDialog> dialog(makeFileDialog(m_parent, design));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !design.overwritePrompt());
    if (!chosen.isEmpty()) {
        const QFileInfo proposed(chosen);
        // A proposed folder opens as itself; a proposed file opens its folder with its name filled
        // in.
        QDir folder(proposed.isDir() ? proposed.absoluteFilePath() : proposed.absolutePath());
        // The dialog cannot show a folder whose name is not UTF-8: the
        // nearest one above it that it can.
        while (!folder.exists() && folder.cdUp()) {
        }
        dialog->setDirectory(folder);
        if (!proposed.isDir())
            dialog->selectFile(proposed.fileName());
    }
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    // Only the first selection is taken, since a save has one target.
    chosen = QDir::toNativeSeparators(dialog->selectedFiles().constFirst());
    return true;
}

bool QtDesktopServices::browseForFolder(const QString& title, QString& folder, const QString& startFolder)
{
    const QString picked = QFileDialog::getExistingDirectory(m_parent, title, startFolder, QFileDialog::ShowDirsOnly);
    if (picked.isEmpty())
        return false;
    folder = QDir::toNativeSeparators(picked);
    return true;
}

bool QtDesktopServices::pickColour(quint32 colour, quint32& picked)
{
    // The colour comes packed with red in the lowest byte, green next and blue third; 0x0000FF is
    // pure red and 0xFF0000 pure blue.
    const QColor initial(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
    const QColor result = QColorDialog::getColor(initial, m_parent);
    if (!result.isValid())
        return false;
    // The chosen colour is packed back in the same red-lowest order.
    picked = quint32(result.red()) | (quint32(result.green()) << 8) | (quint32(result.blue()) << 16);
    return true;
}

void QtDesktopServices::openWithShell(const QString& target)
{
    // In StrictMode a malformed target is invalid, so it is opened as a local file instead.
    const QUrl url(target, QUrl::StrictMode);
    // A bare path is a document; anything with a scheme of two or more letters is an address.
    if (url.isValid() && url.scheme().size() > 1)
        QDesktopServices::openUrl(url);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}

void QtDesktopServices::showErrorBox(const QString& title, const QString& text)
{
    showPlainErrorBox(m_parent, title, text);
}

void showPlainErrorBox(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    // Messages carry file paths, which may look like markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace brindlex
