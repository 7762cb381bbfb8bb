#pragma once
// The kinds of output the tester sends through, as the settings hold them, and the caption each
// has on its category button (OutputModes.h).

#include <QString>
#include <optional>

enum class OutputKind { UsbCom, ArtNet, Sacn, Ola };

// "USB / COM", "Art-Net", "sACN (E1.31)", "OLA".
const char* output_caption(OutputKind kind);
// The kind whose caption `caption` is; nothing for any other text.
std::optional<OutputKind> output_kind_of(const QString& caption);
