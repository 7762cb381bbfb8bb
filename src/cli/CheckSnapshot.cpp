// dmxcheck snapshot and diff: the look of every universe of a set taken from the network and kept
// as a file, and a file compared with what is live or with another file.

#include <QFile>
#include <QSaveFile>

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
        // The file's universes that are listened to, beside what is live on them.
        std::erase_if(kept->universes, [&](const auto& entry) { return !live->universes.count(entry.first); });
        return report(snapshot_differences(*live, *kept, QStringLiteral("live"), QStringLiteral("in the snapshot")),
                      QStringLiteral("Matches live"));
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
            listening.start(sacn ? MonitorProtocol::Sacn : MonitorProtocol::ArtNet, sacn ? args_.sacn_set : args_.artnet_set,
                            via_address());
        } catch (const DMXError& error) {
            return fail_command(MONITOR_START_ERROR + error.message(), error.kind());
        }
        if (const std::optional<QString> shared = listening.shared_port_warning())
            io_.err(*shared);
        if (const std::optional<QString> refused = listening.group_limit_text())
            io_.err(*refused);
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
        QSaveFile file(args_.out);
        const QByteArray json = snapshot_json(taken);
        if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
            return fail_command(QStringLiteral("%1: %2").arg(args_.out, file.errorString()));
        std::size_t sent = 0;
        for (const auto& [universe, look] : taken.universes)
            sent += look.levels ? 1 : 0;
        io_.out(QStringLiteral("Snapshot of %1 written to %2 (%3 of %4 sent)")
                    .arg(args_.sacn ? args_.sacn_set.words() : args_.artnet_set.words(), args_.out)
                    .arg(sent)
                    .arg(taken.universes.size()));
        return EXIT_DONE;
    }

    std::optional<Snapshot> read_file(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            say_error(QStringLiteral("%1: %2").arg(path, file.errorString()));
            return std::nullopt;
        }
        try {
            return read_snapshot(file.read(SNAPSHOT_MAX_BYTES + 1));
        } catch (const DMXError& error) {
            say_error(QStringLiteral("%1: %2").arg(path, error.message()));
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
