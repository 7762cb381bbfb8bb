/*
 * Turns a choice of OLA universe into the live output, and separately keeps a list of the daemon's
 * universes. Applying reads the choice, hands a new driver to the channel control, opens it there,
 * then stores the universe the driver took. Listing uses the stored server, and its answer comes
 * back through a callback that replaces the list and tells the window. Built without OLA, applying
 * reports a failure and makes no driver.
 */
#include "OlaOutput.h"

#include "config/UniverseText.h"
#include "core/DMXError.h"

OlaOutput::OlaOutput(ChannelControl& control, const Platform& platform, const OutputReports& reports)
    : control_(control), platform_(platform), reports_(reports), lister_(platform.connect_ola)
{
    lister_.answered = [this](const std::vector<OlaUniverse>& universes, const std::optional<QString>& error) {
        if (report_)
            reports_.log(error ? OLA_LIST_ERROR + *error
                               : QStringLiteral("OLA universes refreshed: %1 universe(s) found").arg(universes.size()),
                         error.has_value());
        // An answer with an error replaces the list too, so listeners are told in both cases.
        universes_ = universes;
        if (universes_changed)
            universes_changed();
    };
}

std::function<std::optional<UniverseSet>()> OlaOutput::reading(std::function<QString()> universe)
{
    return [universe = std::move(universe)] { return read_ola_universes(universe()); };
}

OlaChoice OlaOutput::choice() const
{
    if (!typed_universe)
        return settings;
    const std::optional<UniverseSet> typed = typed_universe();
    if (!typed)
        return {settings.server, std::nullopt};
    // A single universe 5 gives `universe` 5 and an empty set; 3 and 7 together give `universe` 3
    // and a set of both.
    return {settings.server, typed->first(), typed->size() > 1 ? *typed : UniverseSet()};
}

void OlaOutput::go_quiet()
{
    universes_changed = nullptr;
    took_universe = nullptr;
    lister_.answered = nullptr;
}

void OlaOutput::apply()
{
    apply_read(reports_, [this] { return choice(); }, [this](const auto& chosen) { apply(chosen); });
}

void OlaOutput::apply(const OlaChoice& chosen)
{
#ifndef TESTER_DMX_HAS_OLA
    (void)chosen;
    (void)control_;
    reports_(OutputOutcome::failed(QStringLiteral("this build has no OLA support")));
#else
    auto driver = std::make_unique<OlaDriver>(chosen.server, chosen.universe, platform_.connect_ola);
    // Ownership moves to the channel control below; this reference is what still reaches the
    // driver after the open.
    OlaDriver& ola = *driver;
    ola.set_universes(chosen.set);
    control_.set_driver(std::move(driver));
    try {
        // Connecting runs on the output's own thread, within its time limit.
        control_.with_driver([](BaseDMXDriver& opening) { opening.open(); });
    } catch (const std::exception&) {
        // Returning here leaves `settings` as they were before the failed open.
        reports_(OutputOutcome::caught());
        return;
    }
    const QString name = ola.universe_name();
    const int taken = ola.universe();
    settings = {chosen.server, taken};
    if (!chosen.universe && took_universe) // the field shows the universe the daemon's list gave
        took_universe(taken);
    if (chosen.set.size() > 1)
        reports_(OutputOutcome::enabled(QStringLiteral("OLA enabled on %1").arg(chosen.set.words())));
    else
        reports_(OutputOutcome::enabled(name.isEmpty() ? QStringLiteral("OLA enabled on universe %1").arg(taken)
                                                       : QStringLiteral("OLA enabled on universe %1 (%2)").arg(taken).arg(name)));
#endif
}

void OlaOutput::refresh_universes(bool report)
{
    report_ = report;
    lister_.fetch(settings.server);
}

QStringList OlaOutput::entries() const
{
    QStringList entries;
    for (const OlaUniverse& listed : universes_)
        entries << ola_universe_entry(listed);
    return entries;
}
