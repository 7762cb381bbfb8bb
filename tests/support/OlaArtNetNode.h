#pragma once
// OLA's Art-Net node on a subnet of its own, for tests of RDM over Art-Net. The test process first
// moves into a network namespace of its own (own_network_namespace), so that nothing it adds is
// seen by other tests; start() then makes a second namespace for olad, joins the two with a veth
// pair (10.0.0.1/24 on the test's side, 10.0.0.2/24 on the node's, each with its broadcast),
// starts olad there with its Art-Net and dummy plugins alone, and patches the dummy device's
// output port and the Art-Net input port 0 to OLA universe 1: Art-Net Port-Address 1, the
// tester's universe 2. Everything goes on every path (the destructor). Linux, as root.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class OlaArtNetNode {
public:
    static constexpr const char* NODE = "10.0.0.2";
    static constexpr const char* TESTER = "10.0.0.1";
    static constexpr int UNIVERSE = 2;

    OlaArtNetNode() = default;
    ~OlaArtNetNode();
    OlaArtNetNode(const OlaArtNetNode&) = delete;
    OlaArtNetNode& operator=(const OlaArtNetNode&) = delete;

    // Moves this process into a new network namespace with its loopback up; why not, or empty.
    static QString own_network_namespace();
    // Whether the node runs with its patch; why not in `why`.
    bool start();
    QString why;

private:
    // Runs `command` in the node's namespace (or here, with `here`); whether it exited 0.
    bool run(QStringList command, bool here = false);

    QTemporaryDir config_;
    QProcess holder_; // keeps the node's namespace while the test runs
    QProcess olad_;
};
