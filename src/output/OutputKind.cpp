/*
 * Maps each output kind to its caption and back, the reverse lookup comparing against the forward
 * one.
 */
#include "OutputKind.h"

#include "config/OutputModes.h"

const char* output_caption(OutputKind kind)
{
    switch (kind) {
    case OutputKind::UsbCom: return MODE_USB_DMX;
    case OutputKind::ArtNet: return MODE_ARTNET;
    case OutputKind::Sacn: return MODE_SACN;
    case OutputKind::Ola: return MODE_OLA;
    }
    return MODE_USB_DMX;
}

std::optional<OutputKind> output_kind_of(const QString& caption)
{
    // A kind left out of this list would never be found by its caption.
    for (const OutputKind kind : {OutputKind::UsbCom, OutputKind::ArtNet, OutputKind::Sacn, OutputKind::Ola})
        if (caption == QLatin1String(output_caption(kind)))
            return kind;
    return std::nullopt;
}
