#pragma once

#include "platform/MessageLookup.h"

#include <QLabel>
#include <QPointer>

class QAction;
class QDialog;

namespace brindlex {

class FlashPlayer;

// A line under a preview that says what its movie asked for while it played
// ("Asked for 3 files: 2 found, 1 missing"), hidden while it asked for
// nothing. Clicking it lists every file with what became of it.
class MovieFilesLink : public QLabel {
    Q_OBJECT

public:
    explicit MovieFilesLink(QWidget* parent = nullptr);

    void setPlayer(FlashPlayer* player);
    void setMessageLookup(MessageLookup lookup);
    // Writes the line anew, in the current language.
    void refresh();
    // Opens the list of the files (a snapshot: the movie may ask for more).
    void showList();
    // A button of the list, beside Close, that triggers `action`.
    void addListAction(QAction* action) { m_listActions.append(action); }

private:
    [[nodiscard]] MessageLookup lookup() const;
    [[nodiscard]] QString message(const char* key) const;

    FlashPlayer* m_player = nullptr;
    MessageLookup m_lookup;
    QPointer<QDialog> m_list;
    QList<QPointer<QAction>> m_listActions;
};

} // namespace brindlex
