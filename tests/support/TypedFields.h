#pragma once
// The network rows' fields as the operator types them, for tests of the settings without a
// window: bound to a configuration, its appliers read these texts as they read the window's.

#include <QString>

#include "output/OutputConfig.h"

struct TypedFields {
    QString artnet_target = QString::fromLatin1(DEFAULT_ARTNET_TARGET);
    QString artnet_universe = QStringLiteral("1");
    QString sacn_target = QString::fromLatin1(SACN_MULTICAST);
    QString sacn_universe = QStringLiteral("1");
    QString ola_universe;

    void bind(OutputConfig& config)
    {
        config.artnet().typed = ArtNetOutput::reading([this] { return artnet_target; }, [this] { return artnet_universe; });
        config.sacn().typed = config.sacn().reading([this] { return sacn_target; }, [this] { return sacn_universe; });
        config.ola().typed_universe = OlaOutput::reading([this] { return ola_universe; });
        config.ola().took_universe = [this](int taken) { ola_universe = QString::number(taken); };
    }

    // The category is chosen with these typed, as a click on its radio button chooses it.
    void choose_artnet(OutputConfig& config, const QString& target, const QString& universe)
    {
        artnet_target = target;
        artnet_universe = universe;
        choose(config, OutputKind::ArtNet);
    }
    void choose_sacn(OutputConfig& config, const QString& target, const QString& universe, int priority = SACN_DEFAULT_PRIORITY)
    {
        sacn_target = target;
        sacn_universe = universe;
        config.sacn().settings.priority = priority;
        choose(config, OutputKind::Sacn);
    }
    void choose_ola(OutputConfig& config, const QString& universe)
    {
        ola_universe = universe;
        choose(config, OutputKind::Ola);
    }

private:
    static void choose(OutputConfig& config, OutputKind kind)
    {
        config.main_category = kind;
        config.apply_driver_config();
    }
};
