#pragma once

// Reads the condition of movies (SwfTagFacts) on a thread of its own, one
// at a time in the order asked, and answers on the window's thread. A page
// asks only for what it shows, so a long list costs no more than its screen.

#include "swf/Condition.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace brindlex {

class BackgroundRun;

class ConditionReader : public QObject {
    Q_OBJECT

public:
    // Called on the window's thread with the key given to ask().
    using Answer = std::function<void(int key, const std::optional<SwfTagFacts>& condition)>;

    ConditionReader(Answer answer, QObject* parent);
    ~ConditionReader() override;

    void ask(int key, const QString& path);
    // Drops what was asked and not yet answered; no answer to it comes later.
    void forget();

private:
    struct Shared;
    void answersWaiting();

    Answer m_answer;
    std::shared_ptr<Shared> m_shared;
    BackgroundRun* m_run = nullptr;
};

} // namespace brindlex
