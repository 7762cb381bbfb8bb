#pragma once
// A pseudo-terminal pair made by the test: the serial class under test opens the port end by name;
// the test reads what reached the line on the far end, and can pull the far end away as an
// unplugged adapter would be. Linux only.

#include <QByteArray>
#include <QString>

struct LineSettings {
    unsigned baud_rate = 0;
    int data_bits = 0;
    char parity = '?'; // 'N', 'E' or 'O'
    int stop_bits = 0;
    bool hardware_flow = false;
    bool software_flow = false;
};

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return far_end_ >= 0 && port_end_ >= 0; }
    // "/dev/pts/N"
    QString port_name() const { return port_name_; }
    // Up to `count` bytes that the port wrote, waiting at most `timeout_ms` for them.
    QByteArray read(int count, int timeout_ms = 10000);
    // Bytes for the port to read, as an interface would send them; whether all were taken.
    bool write(const QByteArray& bytes);
    // Bytes written for the port that it has not read yet.
    int unread() const;
    // What the line settings of the port end are now (baud rate as set, even when non-standard).
    LineSettings line_settings() const;
    // The far end goes away: the port end hangs up, as when an adapter is unplugged.
    void close_far_end();

private:
    int far_end_ = -1;
    int port_end_ = -1; // kept open so the settings stay readable
    QString port_name_;
};

// Reads the settings of a terminal; lives apart because the kernel's termios2 header clashes with
// the C library's termios.
LineSettings read_line_settings(int fd);
