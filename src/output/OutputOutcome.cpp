/*
 * Makes the console line for an outcome, and turns the exception being handled into a failed one.
 */
#include "OutputOutcome.h"

QString OutputOutcome::console_line() const
{
    switch (kind) {
    case Kind::Enabled: return text;
    case Kind::Failed: return QLatin1String(OPEN_ERROR) + text;
    case Kind::NothingChosen: return QStringLiteral("No USB DMX device selected");
    }
    return text;
}

OutputOutcome OutputOutcome::caught(QString where)
{
    try {
        // Rethrown so that its type picks the branch; outside a catch block this would end the
        // program.
        throw;
    } catch (const DMXError& error) {
        return failed(error.message(), std::move(where), error.kind());
    } catch (const std::exception& error) {
        return failed(error_message(error), std::move(where));
    } catch (...) {
        return failed(QStringLiteral("unknown error"), std::move(where));
    }
}
