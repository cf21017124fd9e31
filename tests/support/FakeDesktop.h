#pragma once

#include "platform/DesktopServices.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

namespace brindlex::test {

// A desktop that answers dialogs from queues filled by the test and records
// everything it was asked. A dialog with no queued answer is cancelled.
class FakeDesktop : public DesktopServices {
public:
    // What an open or save dialog looked like when it was shown.
    struct DialogCall {
        QString name;   // the dialog's object name
        QString title;
        QString filter;
        QString defaultExt;
        bool allowMultiSelect = false;
        QString proposed; // a save dialog's proposed file or folder
    };
    struct ErrorBox {
        QString title;
        QString text;
    };

    // Queue the next answers. std::nullopt stands for "the user cancelled".
    void answerOpen(std::optional<QStringList> files) { m_openAnswers.push_back(std::move(files)); }
    void answerSave(std::optional<QString> file) { m_saveAnswers.push_back(std::move(file)); }
    void answerFolder(std::optional<QString> folder) { m_folderAnswers.push_back(std::move(folder)); }
    void answerColour(std::optional<quint32> colour) { m_colourAnswers.push_back(colour); }

    bool runOpenDialog(CommonDialog& dialog, QStringList& chosen) override;
    bool runSaveDialog(CommonDialog& dialog, QString& chosen) override;
    using DesktopServices::browseForFolder;
    bool browseForFolder(const QString& title, QString& folder, const QString& startFolder) override;
    bool pickColour(quint32 colour, quint32& picked) override;
    void openWithShell(const QString& target) override;
    void showErrorBox(const QString& title, const QString& text) override;

    // What was asked, in order.
    [[nodiscard]] const std::vector<DialogCall>& openCalls() const { return m_openCalls; }
    [[nodiscard]] const std::vector<DialogCall>& saveCalls() const { return m_saveCalls; }
    [[nodiscard]] const QStringList& folderTitles() const { return m_folderTitles; }
    // The folder each browser opened on (empty: the desktop's choice).
    [[nodiscard]] const QStringList& folderStarts() const { return m_folderStarts; }
    [[nodiscard]] const std::vector<quint32>& colourPresets() const { return m_colourPresets; }
    [[nodiscard]] const QStringList& shellOpened() const { return m_shellOpened; }
    [[nodiscard]] const std::vector<ErrorBox>& errorBoxes() const { return m_errorBoxes; }

    // Answers queued but never asked for.
    [[nodiscard]] size_t unusedAnswers() const
    {
        return m_openAnswers.size() + m_saveAnswers.size() + m_folderAnswers.size() + m_colourAnswers.size();
    }

private:
    std::deque<std::optional<QStringList>> m_openAnswers;
    std::deque<std::optional<QString>> m_saveAnswers;
    std::deque<std::optional<QString>> m_folderAnswers;
    std::deque<std::optional<quint32>> m_colourAnswers;

    std::vector<DialogCall> m_openCalls;
    std::vector<DialogCall> m_saveCalls;
    QStringList m_folderTitles;
    QStringList m_folderStarts;
    std::vector<quint32> m_colourPresets;
    QStringList m_shellOpened;
    std::vector<ErrorBox> m_errorBoxes;
};

} // namespace brindlex::test
