#pragma once
// Opens a web or mailto: address with the desktop's default handler.

#include <QString>

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // Returns false when the desktop could not open it.
    virtual bool open_link(const QString& address) = 0;
};
