#pragma once

// Open DMX frames through the real serial port on a pseudo-terminal pair: the cost of one send,
// the break and mark after break as achieved, every byte at the far end; then the CPU the process
// spends in the two seconds after the far end goes away under the open port.
void bench_serial();
