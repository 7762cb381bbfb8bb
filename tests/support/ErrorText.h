#pragma once
// The words of the DMXError an action throws; empty when it throws none.

#include <QString>
#include <functional>

#include "core/DMXError.h"

inline QString error_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DMXError& error) {
        return error.message();
    }
    return QString();
}
