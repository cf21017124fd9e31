#pragma once

#include "platform/AppError.h"

#include <QString>
#include <functional>

namespace brindlex::test {

// The message of the AppError that `action` raises; empty when it raises none.
inline QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const AppError& error) {
        return error.message();
    }
    return {};
}

} // namespace brindlex::test
