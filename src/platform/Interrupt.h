#pragma once
// Ctrl+C for a command-line program: the first interrupt is noted and wakes any wait at once, so
// the program can still do what it must before it ends (switch the lights off). A second one ends
// the program the usual way.

#include <chrono>

// Installs the handler (SIGINT and SIGTERM; Ctrl+C and Ctrl+Break of a Windows console). Once.
void catch_interrupts();
// Waits for `duration`; returns true, at once, when an interrupt came before or during the wait.
// On the main thread of a Qt program, its event loop runs meanwhile.
bool wait_unless_interrupted(std::chrono::milliseconds duration);
