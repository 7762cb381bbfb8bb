#pragma once
// The Art-Net targets the window offers, and the address an entry of that list stands for.

#include <QString>
#include <QStringList>

#include "platform/NetworkInterfaces.h"

// Three defaults, then the directed broadcast of each usable network card, by its real netmask,
// labelled with the card ("2.255.255.255 (eth0, 2.1.4.7/8)"), without repeats. Never fails.
QStringList get_local_ips(NetworkInterfaces* cards);
// The address in a target entry: "2.0.0.10" of "2.0.0.10 — Stage Left Node (1)" or of
// "2.255.255.255 (eth0, 2.1.4.7/8)"; a typed address or name as it is.
QString artnet_target_address(const QString& entry);
