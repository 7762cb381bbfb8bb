#pragma once
// Leaves out of a port listing the serial ports that carry the machine's own system console
// (ttyS0 on most servers, ttyAMA0 on many single-board computers). Such a port never carries DMX,
// and a break-framed frame written to it would land on the system console.

#include <QStringList>
#include <memory>

#include "PortLister.h"

// Where Linux names the ports that its console is active on, separated by blanks.
inline constexpr const char* SYSTEM_CONSOLE_LIST = "/sys/class/tty/console/active";

class ConsolePortFilter final : public PortLister {
public:
    ConsolePortFilter(std::shared_ptr<PortLister> inner, QString console_list = QString::fromLatin1(SYSTEM_CONSOLE_LIST));

    void list_ports(const Visit& visit) override;

    // The console's port names ("ttyS0"), read anew at each call; none where the list is missing.
    QStringList console_ports() const;

private:
    std::shared_ptr<PortLister> inner_;
    QString console_list_;
};
