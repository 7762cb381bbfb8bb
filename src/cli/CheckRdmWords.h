#pragma once
// The words of `dmxcheck rdm`: its actions and what each takes, where RDM goes in dmxcheck's
// options, and the output options that carry none.

#include <QString>

#include "CheckArguments.h"

// "RDM goes over --ola UNIVERSE, --artnet HOST or --port NAME --mode enttec-pro"
QString rdm_outputs();
// An output option that carries no RDM, given to rdm: what it is, in words; empty for another option.
QString no_rdm_output(const QString& option);
// The words after "rdm": the action, then what it takes. Throws UsageError.
void read_rdm_words(CheckArguments& arguments, const QStringList& words);
