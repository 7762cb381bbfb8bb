// dmxcheck snapshot and diff: the look of every universe of a set taken from the network and kept
// as a file, and a file compared with what is live or with another file.

#include "CheckSession.h"
#include "monitor/Monitor.h"
#include "monitor/Snapshot.h"

namespace {

using std::chrono::milliseconds;

// diff's status for a file that is no snapshot, as diff(1) says trouble.
constexpr int EXIT_TROUBLE = 2;

class SnapshotRun final : public CheckSession {
public:
    using CheckSession::CheckSession;

    int run()
    {
        if (args_.command == CheckCommand::Diff && args_.files.size() == 2)
            return compare_files();
        std::optional<Snapshot> kept;
        if (args_.command == CheckCommand::Diff) {
            kept = read_file(args_.files.first());
            if (!kept)
                return EXIT_TROUBLE;
        }
        std::optional<Snapshot> live;
        if (const int status = take(live); status != EXIT_DONE)
            return status;
        if (args_.command == CheckCommand::Snapshot)
            return write(*live);
        return report(differences_from_live(*live, *kept), QStringLiteral("Matches live"));
    }

private:
    // Listens to the set until every universe has been heard, or --wait has passed; the look then.
    int take(std::optional<Snapshot>& taken)
    {
        const bool sacn = args_.sacn.has_value();
        Monitor listening(platform_, [this](const QString& line, bool warning) {
            if (warning)
                io_.err(line);
        });
        try {
            listening.start(sacn ? MonitorProtocol::Sacn : MonitorProtocol::ArtNet, args_.listened_universes(), via_address());
        } catch (const DMXError& error) {
            return fail_command(MONITOR_START_ERROR + error.message(), error.kind());
        }
        for (const QString& warning : listening.start_warnings())
            io_.err(warning);
        const auto every_heard = [&] {
            for (const int universe : listening.monitored().universes())
                if (listening.sources_of(universe).empty())
                    return false;
            return true;
        };
        const auto start = io_.now();
        const auto until = start + args_.wait.value_or(SNAPSHOT_WAIT);
        while (stop_ == Interruption::None && !every_heard()) {
            const auto left = std::chrono::ceil<milliseconds>(until - io_.now());
            if (left.count() <= 0)
                break;
            stop_ = io_.wait(std::min(left, std::chrono::duration_cast<milliseconds>(MONITOR_TICK)));
        }
        fresh_line_after_interrupt();
        if (stop_ != Interruption::None)
            return static_cast<int>(stop_); // a look cut short is kept nowhere
        taken = snapshot_of(listening, QDateTime::currentDateTimeUtc());
        std::vector<int> silent;
        for (const auto& [universe, look] : taken->universes)
            if (!look.levels)
                silent.push_back(universe);
        if (!silent.empty())
            io_.err(QStringLiteral("No source sent %1 in %2").arg(UniverseSet::of(silent).words(), seconds_text(io_.now() - start)));
        return EXIT_DONE;
    }

    // The file whole, or nothing: written beside it and put in its place once complete.
    int write(const Snapshot& taken)
    {
        try {
            write_snapshot_file(taken, args_.out);
        } catch (const DMXError& error) {
            return fail_command(error.message());
        }
        io_.out(QStringLiteral("Snapshot of %1 written to %2 (%3 of %4 sent)")
                    .arg(args_.listened_universes().words(), args_.out)
                    .arg(taken.sent())
                    .arg(taken.universes.size()));
        return EXIT_DONE;
    }

    std::optional<Snapshot> read_file(const QString& path)
    {
        try {
            return read_snapshot_file(path);
        } catch (const DMXError& error) {
            say_error(error.message());
            return std::nullopt;
        }
    }

    int compare_files()
    {
        const std::optional<Snapshot> a = read_file(args_.files[0]);
        const std::optional<Snapshot> b = a ? read_file(args_.files[1]) : std::nullopt;
        if (!a || !b)
            return EXIT_TROUBLE;
        return report(snapshot_differences(*a, *b, QStringLiteral("in ") + args_.files[0], QStringLiteral("in ") + args_.files[1]),
                      QStringLiteral("The snapshots match"));
    }

    int report(const QStringList& differences, const QString& alike)
    {
        for (const QString& line : differences)
            io_.out(line);
        if (differences.isEmpty())
            io_.out(alike);
        return differences.isEmpty() ? EXIT_DONE : EXIT_OUTPUT_ERROR;
    }
};

} // namespace

int run_snapshot(const CheckArguments& arguments, const Platform& platform, const CheckIo& io)
{
    return SnapshotRun(arguments, platform, io).run();
}
