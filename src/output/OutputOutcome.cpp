/*
 * Words an outcome for the console; a failure gains a prefix, and `NothingChosen` has fixed words,
 * ignoring `text`.
 */
#include "OutputOutcome.h"

QString OutputOutcome::console_line() const
{
    switch (kind) {
    case Kind::Enabled: return text;
    case Kind::Failed: return QLatin1String(OPEN_ERROR) + text;
    case Kind::NothingChosen: return QStringLiteral("No USB DMX device selected");
    case Kind::UnknownMode: return QStringLiteral("Unknown driver mode: ") + text;
    }
    return text;
}
