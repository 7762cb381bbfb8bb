#pragma once
// Where operations report to the operator: one console line, normal or error.

#include <QString>
#include <functional>

#include "DMXError.h"

using LogSink = std::function<void(const QString& message, bool is_error)>;

// Where an error line goes with the kind of its failure, for a reader that decides by the kind
// (dmxcheck's next steps) rather than by the words.
using ErrorSink = std::function<void(const QString& line, ErrorKind kind)>;
