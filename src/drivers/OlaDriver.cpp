#include "OlaDriver.h"

#include <QStringList>
#include <algorithm>

#include "core/DMXError.h"

namespace {

// How a universe comes to be: a port of one of OLA's devices patched to it.
QString patch_hint(int universe)
{
    return QStringLiteral("patch a port to universe %1 in OLA first (ola_patch --device D --port P --universe %1, or OLA's "
                          "web page on port 9090)")
        .arg(universe);
}

} // namespace

std::vector<OlaUniverse> fetch_ola_universes(const OlaConnector& connect, const OlaServer& server)
{
    return connect(server)->universes();
}

OlaDriver::OlaDriver(OlaServer server, std::optional<int> universe, OlaConnector connect)
    : server_(std::move(server)), universe_(universe), connect_(std::move(connect))
{
}

OlaDriver::~OlaDriver() { close(); }

void OlaDriver::open()
{
    close();
    try {
        std::unique_ptr<OlaConnection> link = connect_(server_);
        const std::vector<OlaUniverse> universes = link->universes();
        if (universes.empty())
            throw DMXError(QStringLiteral("OLA has no universe: %1").arg(patch_hint(universe_.value_or(1))), ErrorKind::NotFound);
        const int wanted = universe_.value_or(universes.front().id); // listed in ascending order
        const auto has = [&universes](int id) {
            return std::find_if(universes.begin(), universes.end(), [id](const OlaUniverse& u) { return u.id == id; });
        };
        // Each universe of a set, as the one alone: the daemon must have it.
        for (const int needed : targets_ ? targets_->all() : std::vector<int>{wanted})
            if (has(needed) == universes.end()) {
                QStringList listed;
                for (const OlaUniverse& universe : universes)
                    listed << ola_universe_entry(universe);
                throw DMXError(QStringLiteral("OLA has no universe %1 (its universes: %2): choose one of them, or %3")
                                   .arg(needed)
                                   .arg(listed.join(QStringLiteral(", ")), patch_hint(needed)),
                               ErrorKind::NotFound);
            }
        const auto found = has(wanted);
        universe_ = wanted;
        name_ = found->name;
        link_ = std::move(link);
        away_ = false;
    } catch (const DMXError& error) {
        if (!away_)
            away_reason_ = error.message();
        away_ = true; // whoever opened says why
        throw;
    }
}

void OlaDriver::send(DMXFrame channels)
{
    const bool was_away = away_;
    try {
        bool lost = false;
        if (link_ && link_->closed()) { // gone since the last frame, and perhaps back already
            link_.reset();
            lost = true;
        }
        if (!link_) {
            try {
                open(); // the universe is looked for again: a daemon back may have lost its patch
            } catch (const DMXError& error) {
                // Said as what happened to the link it had; a daemon never reached says why.
                throw lost ? DMXError(ola_gone_away_text(server_)) : error;
            }
        }
        if (targets_) {
            for (const int universe : targets_->sending())
                link_->send(universe, targets_->frame_for(universe, channels));
        } else if (ids_) {
            link_->send(*universe_, universe_id_levels(*universe_));
        } else {
            link_->send(*universe_, channels);
        }
    } catch (const DMXError& error) {
        link_.reset();
        away_ = true;
        if (!was_away) {
            away_reason_ = error.message(); // what happened first, not each retry's refusal
            throw; // said once; the frames after try again, quietly
        }
    }
}

void OlaDriver::set_universes(const UniverseSet& universes)
{
    if (universes.size() < 2) {
        targets_.reset();
        return;
    }
    targets_.emplace(universes.first());
    targets_->set(universes);
    targets_->ids = ids_;
    universe_ = universes.first();
}

bool OlaDriver::send_universe_ids(bool on)
{
    ids_ = on;
    if (targets_)
        targets_->ids = on;
    return true;
}

bool OlaDriver::light_only(std::optional<int> universe)
{
    if (targets_)
        targets_->lit = universe;
    return true;
}

void OlaDriver::send_universe(int universe, DMXFrame channels)
{
    if (targets_)
        targets_->send_held(universe, channels, [this](DMXFrame held) { send(held); });
    else if (universe == universe_)
        send(channels);
}

void OlaDriver::release_universe_looks()
{
    if (targets_)
        targets_->drop_own_looks();
}

void OlaDriver::settle()
{
    if (!link_)
        return;
    try {
        link_->settle();
    } catch (const DMXError& error) {
        link_.reset();
        if (!away_)
            away_reason_ = error.message();
        away_ = true;
        throw;
    }
}

std::optional<QString> OlaDriver::away() const { return away_ ? std::optional(away_reason_) : std::nullopt; }

QString OlaDriver::receiver_name() const { return ola_daemon_text(server_); }

void OlaDriver::close() noexcept { link_.reset(); }
