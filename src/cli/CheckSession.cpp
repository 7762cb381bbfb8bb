/*
 * Gives the check commands their common ground: reporting, failing with a status, interruptible
 * name look-up and hints for the user. Messages from the sink pass through report_error(), which
 * records them, and then say_error(), which adds a next step; fail_command() goes to say_error()
 * directly and leaves the records alone. Waiting goes through io_, and an interruption during a
 * look-up is left in stop_ for the caller.
 */
#include "CheckSession.h"

#include <cmath>

#include "core/Ipv4.h"
#include "protocol/ArtNetPacket.h"
#include "protocol/SacnLayout.h"

CheckSession::CheckSession(const CheckArguments& arguments, const Platform& platform, const CheckIo& io)
    : args_(arguments), io_(io), platform_(platform)
{
}

// The returned function holds this object's address, so the session must outlive it. quiet_lines_
// is read at each message, so changing it later takes effect.
LogSink CheckSession::sink()
{
    return [this](const QString& message, bool is_error) {
        if (!is_error) {
            if (!quiet_lines_)
                io_.out(message);
            return;
        }
        report_error(message, ErrorKind::Other);
    };
}

void CheckSession::report_error(const QString& message, ErrorKind kind)
{
    // An awaited error does not fail the session, but it is still recorded below as the last and
    // perhaps the first one.
    if (!error_is_awaited())
        failed_ = true;
    last_error_ = message;
    if (first_error_.isEmpty())
        first_error_ = message;
    if (!errors_quiet_)
        say_error(message, kind);
}

void CheckSession::say_error(const QString& message, ErrorKind kind)
{
    // Stays empty unless both the kind of error and the options in use call for advice.
    QString next_step;
    if (kind == ErrorKind::NotFound && args_.udmx)
        next_step = QStringLiteral("; plug it in ('dmxcheck devices' lists what is seen)");
    else if (kind == ErrorKind::NotFound && !args_.port.isEmpty())
        next_step = QStringLiteral("; 'dmxcheck devices' lists the interfaces found");
    else if (kind == ErrorKind::DaemonNotRunning)
        next_step = QStringLiteral("; start it ('olad -f' starts it in the background, from the ola package)");
    else if (kind == ErrorKind::Unreachable && args_.sacn && args_.to.isEmpty() && args_.via.isEmpty())
        next_step = QStringLiteral("; no card routes multicast: choose one with --via ADDRESS (this machine's: %1)")
                        .arg(machine_addresses(platform_, true));
    io_.err(message + next_step);
}

int CheckSession::fail_command(const QString& message, ErrorKind kind)
{
    say_error(message, kind);
    // The JSON error carries the bare message; the next step goes to the error output only.
    if (args_.json)
        io_.out(json_error(message, EXIT_OUTPUT_ERROR));
    return EXIT_OUTPUT_ERROR;
}

std::optional<std::uint32_t> CheckSession::via_address() const
{
    if (args_.via.isEmpty())
        return std::nullopt;
    return parse_dotted_ipv4(args_.via);
}

// Three endings: an address; none with an error text; or none with an empty text, which means
// interrupted, with the reason in stop_.
std::optional<std::uint32_t> CheckSession::look_up(const QString& name, QString& error)
{
    std::optional<HostLookupResult> answer;
    // Declared after answer so that it is destroyed first, since its callback writes to answer.
    std::unique_ptr<HostLookup> lookup;
    if (platform_.resolver)
        lookup = platform_.resolver->lookup(name, [&answer](const HostLookupResult& result) { answer = result; });
    else
        answer = HostLookupResult{std::nullopt, QStringLiteral("no name lookup here")};
    error.clear();
    // Skipped when the answer is already there, as it is without a resolver.
    while (!answer)
        if ((stop_ = io_.wait(LOOKUP_POLL)) != Interruption::None)
            return std::nullopt;
    if (!answer->ipv4)
        error = QStringLiteral("%1: %2").arg(name, answer->error);
    return answer->ipv4;
}

std::optional<OlaServer> CheckSession::ola_server(QString& error)
{
    OlaServer server = args_.ola_server;
    error.clear();
    // A dotted address is returned as it is, so it works without a resolver.
    if (parse_dotted_ipv4(server.host))
        return server;
    const std::optional<std::uint32_t> address = look_up(server.host, error);
    if (!address)
        return std::nullopt;
    server.host = dotted_ipv4(*address);
    return server;
}

QString CheckSession::network_hint(bool sacn) const
{
    const QString card = args_.via.isEmpty()
                             ? QStringLiteral("the card it reaches (--via ADDRESS; this machine's: %1)").arg(machine_addresses(platform_, true))
                             : QStringLiteral("that it reaches the card %1").arg(args_.via);
    return card + QStringLiteral(" and that the firewall lets UDP port %1 in").arg(sacn ? SACN_PORT : ARTNET_PORT);
}

void CheckSession::fresh_line_after_interrupt()
{
    // Acts once, and only at a terminal, where Ctrl+C leaves its echo on the current line.
    if (stop_ != Interruption::Interrupt || !io_.terminal || fresh_line_)
        return;
    fresh_line_ = true;
    io_.out(QString());
}

QString machine_addresses(const Platform& platform, bool up_only)
{
    QStringList own;
    if (platform.interfaces)
        for (const Ipv4Interface& card : platform.interfaces->ipv4_interfaces())
            if (card.up || !up_only)
                own << dotted_ipv4(card.address);
    // "none" also covers a platform without an interface list, so the text always fits into a
    // message.
    return own.isEmpty() ? QStringLiteral("none") : own.join(QStringLiteral(", "));
}


