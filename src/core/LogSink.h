#pragma once
// Where operations report to the operator: one console line, normal or error.

#include <QString>
#include <functional>

using LogSink = std::function<void(const QString& message, bool is_error)>;
