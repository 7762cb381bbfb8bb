#include "DmxCheck.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "CheckSession.h"
#include "core/Ipv4.h"

// A --via address must be one of this machine's, the loopback included: a slip of the finger is
// a usage error in every command, before anything opens.
void check_via(const CheckArguments& checked, const Platform& platform)
{
    if (checked.via.isEmpty() || !platform.interfaces)
        return;
    if (const std::optional<std::uint32_t> via = parse_dotted_ipv4(checked.via); via && own_card(platform.interfaces.get(), *via))
        return;
    throw UsageError(QStringLiteral("--via %1 is not an address of this machine (its addresses: %2)")
                         .arg(checked.via, machine_addresses(platform, false)));
}

QString json_error(const QString& message, int status)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("error"), message}, {QStringLiteral("exit"), status}}).toJson(QJsonDocument::Compact));
}

namespace {

// dmxcheck keeps its own time, in its waits: the engine's clock reads the same time as they do.
// Its timers are the platform's (none of dmxcheck's own schedules runs on one).
class WaitsClock final : public Timekeeper {
public:
    WaitsClock(const CheckIo& io, std::shared_ptr<Timekeeper> timers) : io_(io), timers_(std::move(timers)) {}

    time_point now() const override { return io_.now(); }
    std::unique_ptr<Timer> timer(std::function<void()> fire, Precision precision) override
    {
        return timers_->timer(std::move(fire), precision);
    }
    bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, time_point deadline,
                    const std::function<bool()>& done) override
    {
        return wake.wait_until(lock, std::chrono::steady_clock::now() + (deadline - now()), done);
    }

private:
    const CheckIo& io_;
    std::shared_ptr<Timekeeper> timers_;
};

} // namespace

int run_dmxcheck(const QStringList& arguments, const Platform& machine, const CheckIo& given)
{
    CheckIo io = given;
    io.err = [err = given.err](const QString& line) { err(QLatin1String(STDERR_PREFIX) + line); };
    Platform platform = machine;
    platform.clock = std::make_shared<WaitsClock>(io, machine.clock);
    CheckArguments checked;
    try {
        checked = read_check_arguments(arguments);
        check_via(checked, platform);
    } catch (const UsageError& error) {
        io.err(error.message());
        // The help of the command that was being given, when it was one.
        QString help = QStringLiteral("--help");
        for (const CheckCommand command : dmxcheck_commands())
            if (arguments.value(0) == command_name(command))
                help = command_name(command) + QStringLiteral(" --help");
        io.err(QStringLiteral("Try 'dmxcheck %1'.").arg(help));
        // Asked for JSON: stdout holds one JSON value whatever happens.
        if (arguments.contains(QLatin1String("--json")))
            io.out(json_error(error.message(), EXIT_USAGE));
        return EXIT_USAGE;
    }
    if (checked.help) {
        io.out(checked.help_command ? dmxcheck_help(*checked.help_command) : dmxcheck_help());
        return EXIT_DONE;
    }
    if (checked.version) {
        io.out(QStringLiteral("dmxcheck ") + QLatin1String(TESTER_DMX_VERSION));
        return EXIT_DONE;
    }
    switch (checked.command) {
    case CheckCommand::Devices:
    case CheckCommand::Nodes:
    case CheckCommand::Sources:
    case CheckCommand::Universes: return run_listing(checked, platform, io);
    case CheckCommand::Monitor:
    case CheckCommand::Record: return run_monitor(checked, platform, io);
    case CheckCommand::Snapshot:
    case CheckCommand::Diff: return run_snapshot(checked, platform, io);
    case CheckCommand::Rdm: return run_rdm(checked, platform, io);
    case CheckCommand::Survey: return run_survey(checked, platform, io);
    case CheckCommand::Set:
    case CheckCommand::Sweep:
    case CheckCommand::Loop:
    case CheckCommand::Play: break;
    }
    return run_output(checked, platform, io);
}
