// dmxcheck survey: the whole rig in one pass (engine/RigSurveyRun), what needs attention in words or
// as one JSON value, the report as one HTML page with its JSON beside it, and what changed since an
// earlier survey.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "CheckSession.h"
#include "engine/RigSurveyRun.h"

namespace {

// One survey from start to exit status: settings are made from the arguments, survey_rig() works
// through hooks tied to this run's clock and stop, and one JSON object then feeds the report, the
// printed lines and the status.
class SurveyRun final : public CheckSession {
public:
    using CheckSession::CheckSession;

    int run()
    {
        quiet_lines_ = args_.json;
        // An earlier survey, read first: a file that is none is a mistake of the command line.
        std::optional<QJsonObject> before;
        if (!args_.compare.isEmpty()) {
            QFile file(args_.compare);
            QJsonParseError parsed{};
            // A file that cannot be opened gives an empty document, so it fails the same test
            // below as broken JSON does.
            const QJsonDocument document =
                file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &parsed) : QJsonDocument();
            // toInt() gives 0 for a missing or non-numeric "survey", so an object of some other
            // kind is turned down too.
            if (!document.isObject() || document.object().value(QStringLiteral("survey")).toInt() != 1) {
                say_error(QStringLiteral("%1: not a survey's JSON").arg(args_.compare));
                return EXIT_USAGE;
            }
            before = document.object();
        }
        SurveySettings settings;
        settings.via = via_address();
        settings.universes = args_.survey_universes;
        settings.enttec_pro = args_.port;
        settings.loop = args_.survey_loop;
        if (args_.survey_ola) {
            QString why;
            const std::optional<OlaServer> server = ola_server(why);
            if (!server)
                return fail_command(why.isEmpty() ? QStringLiteral("the OLA daemon's name could not be looked up") : why, ErrorKind::NotFound);
            settings.ola = *server;
        }
        // Without --wait the default in SurveySettings stands.
        if (args_.wait)
            settings.discovery_wait = *args_.wait;
        SurveyHooks hooks;
        // The first reason to stop is kept in stop_. From then on each call returns false without
        // waiting, and the same value decides the exit status at the end.
        hooks.wait = [this](std::chrono::milliseconds duration) {
            if (stop_ == Interruption::None)
                stop_ = io_.wait(duration);
            return stop_ == Interruption::None;
        };
        hooks.now = io_.now;
        // The share done becomes a whole percentage, cut and not rounded: 0.456 shows as 45 %.
        hooks.progress = [this](const QString& step, double done) {
            if (io_.progress)
                io_.progress(QStringLiteral("%1 (%2 %)").arg(step).arg(int(done * 100)));
        };
        hooks.log = sink();
        const RigFindings findings = survey_rig(platform_, settings, hooks);
        // Takes the progress text away before the closing lines are printed.
        if (io_.progress)
            io_.progress(QString());
        fresh_line_after_interrupt();
        std::vector<RigAttention> changes;
        const QJsonObject json = rig_json_since(findings, before, &changes);
        // Read back from the JSON, so that the words, the count and the exit status agree with
        // what a script is given.
        const QJsonArray attention = json.value(QStringLiteral("attention")).toArray();
        // The report comes before the results on stdout: when it cannot be written, the run ends
        // here with status 1.
        if (!args_.out.isEmpty() && !write_report(findings, json, changes))
            return EXIT_OUTPUT_ERROR;
        if (args_.json) {
            io_.out(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
        } else {
            io_.out(attention.isEmpty() ? QStringLiteral("Nothing needs attention")
                                        : QStringLiteral("Needs attention (%1):").arg(attention.size()));
            for (const QJsonValue& item : attention)
                io_.out(QStringLiteral("  ") + item.toObject().value(QStringLiteral("text")).toString());
            for (const RigAttention& item : changes)
                io_.out(QStringLiteral("Changed: ") + item.text);
        }
        // These three stops replace the status with their own, after the findings gathered so far
        // have been printed. Another kind of stop leaves the status to the findings.
        if (stop_ == Interruption::Terminate || stop_ == Interruption::HangUp || stop_ == Interruption::OutputClosed)
            return static_cast<int>(stop_);
        // Only the attention list counts: with that empty, the run ends with 0 even when
        // "Changed:" lines were printed.
        return attention.isEmpty() ? EXIT_DONE : EXIT_OUTPUT_ERROR;
    }

private:
    // The page at --out, its JSON beside it.
    bool write_report(const RigFindings& findings, const QJsonObject& json, const std::vector<RigAttention>& changes)
    {
        try {
            const QString beside = write_rig_report(args_.out, findings, json, changes);
            // With --json this line would stand beside the one JSON value on stdout.
            if (!args_.json)
                io_.out(QStringLiteral("Report written to %1 (and %2)").arg(args_.out, beside));
            return true;
        } catch (const DMXError& error) {
            say_error(error.message());
            return false;
        }
    }
};

} // namespace

int run_survey(const CheckArguments& arguments, const Platform& platform, const CheckIo& io)
{
    return SurveyRun(arguments, platform, io).run();
}
