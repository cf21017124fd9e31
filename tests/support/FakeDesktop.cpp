/*
 * Implements the test desktop. Each call is recorded before it is answered from its queue, so a
 * test sees calls that were cancelled too.
 */
#include "support/FakeDesktop.h"

#include "platform/CommonDialog.h"

namespace brindlex::test {

namespace {

// Leaves `proposed` empty; only the save dialog fills it in.
FakeDesktop::DialogCall describe(const CommonDialog& dialog)
{
    return {dialog.objectName(), dialog.title(), dialog.filter(), dialog.defaultExt(), dialog.allowMultiSelect()};
}

// Takes the next queued answer into `out`; false for a cancel, and when nothing is queued.
template <typename T>
bool takeAnswer(std::deque<std::optional<T>>& answers, T& out)
{
    if (answers.empty())
        return false;
    // A nullopt entry is a cancel: `out` stays untouched, but the entry is still consumed so later
    // answers line up with later calls.
    const bool confirmed = answers.front().has_value();
    if (confirmed)
        out = *answers.front();
    answers.pop_front();
    return confirmed;
}

} // namespace

bool FakeDesktop::runOpenDialog(CommonDialog& dialog, QStringList& chosen)
{
    m_openCalls.push_back(describe(dialog));
    return takeAnswer(m_openAnswers, chosen);
}

bool FakeDesktop::runSaveDialog(CommonDialog& dialog, QString& chosen)
{
    m_saveCalls.push_back(describe(dialog));
    // Keeps the caller's proposed name before takeAnswer may overwrite `chosen`.
    m_saveCalls.back().proposed = chosen;
    return takeAnswer(m_saveAnswers, chosen);
}

bool FakeDesktop::browseForFolder(const QString& title, QString& folder, const QString& startFolder)
{
    m_folderTitles << title;
    m_folderStarts << startFolder;
    return takeAnswer(m_folderAnswers, folder);
}

bool FakeDesktop::pickColour(quint32 colour, quint32& picked)
{
    m_colourPresets.push_back(colour);
    return takeAnswer(m_colourAnswers, picked);
}

void FakeDesktop::openWithShell(const QString& target)
{
    m_shellOpened << target;
}

void FakeDesktop::showErrorBox(const QString& title, const QString& text)
{
    m_errorBoxes.push_back({title, text});
}

} // namespace brindlex::test
