/*
 * The host lookup gives a fixed name or throws, as chosen at construction; opening a link launches
 * nothing and keeps the address, in call order, for the test to read.
 */
#pragma once
// Fakes for the host name lookup and the desktop's link handler.

#include <QStringList>
#include <optional>

#include "core/DMXError.h"
#include "platform/HostInfo.h"
#include "platform/LinkOpener.h"

class FakeHostInfo final : public HostInfo {
public:
    explicit FakeHostInfo(bool fails = false) : fails_(fails) {}
    QString host_name() override
    {
        if (fails_)
            throw DMXError("Host not found");
        return QStringLiteral("stage-laptop");
    }

private:
    bool fails_;
};

class RecordingLinkOpener final : public LinkOpener {
public:
    bool open_link(const QString& address) override
    {
        // Recorded before reporting success, which this fake always does.
        opened << address;
        return true;
    }
    QStringList opened;
};
