#pragma once
// The sACN targets the window offers, and what a target text means.

#include <QString>
#include <QStringList>

#include "drivers/SacnDriver.h"
#include "platform/NetworkInterfaces.h"

// The multicast group, then the multicast group through each card it can be sent through. Never
// fails.
QStringList sacn_target_list(NetworkInterfaces* interfaces);
// A destination as the target field shows it, and as read_sacn_target reads it back.
QString sacn_target_text(const SacnDestination& destination);
// SACN_MULTICAST; SACN_MULTICAST_VIA and an address of one of `interfaces`; or a receiver's
// address. Throws DMXError for anything else.
SacnDestination read_sacn_target(const QString& text, NetworkInterfaces* interfaces);
