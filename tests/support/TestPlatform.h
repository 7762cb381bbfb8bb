#pragma once
// A platform for tests: real loopback sockets, fakes for everything that reaches hardware.


#include "platform/Platform.h"

// `resource_dir` holds the window icons the test wants (none by default).
Platform test_platform(const QString& resource_dir);
