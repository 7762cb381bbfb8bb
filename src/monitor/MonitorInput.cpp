// The monitor on an Enttec Pro's DMX input: read on the input's own thread, each batch taken on
// the monitor's thread through its event loop, and its end (a widget pulled out) said once.

#include "Monitor.h"

#include "EnttecProInput.h"
#include "core/DMXError.h"

void Monitor::start_input(const QString& port)
{
    stop();
    protocol_ = MonitorProtocol::DmxInput;
    universe_ = 0;
    monitored_ = UniverseSet();
    frames_ = 0;
    if (!platform_.make_serial_port)
        throw DMXError("serial ports are not available on this system");
    auto input = std::make_unique<EnttecProInput>(platform_.make_serial_port, port);
    // Every frame is kept, for a loop test or a recording that may start later.
    input->keep_every_frame = true;
    // The reading thread only posts: the batch is taken on this thread, by its event loop.
    input->start([address = mailbox_.address(), this] { address.post([this] { take_input(); }); });
    input_ = std::move(input);
    dmx_in_.emplace(port);
    start_ticking();
}

QString Monitor::input_port() const { return dmx_in_ ? dmx_in_->port() : QString(); }

void Monitor::take_input()
{
    if (!input_ || !dmx_in_)
        return;
    const DmxInputBatch batch = input_->take();
    for (const KeptFrame& kept : batch.kept) {
        if (input_frame_read)
            input_frame_read(kept.levels, kept.when);
        if (frame_heard)
            frame_heard(kept.levels, kept.when);
    }
    std::vector<MonitorLine> lines;
    const std::size_t known = dmx_in_->sources().size();
    const bool changed = dmx_in_->take(batch, platform_.clock->now(), lines);
    frames_ += batch.frames;
    say(lines);
    if (changed && levels_changed)
        levels_changed();
    if ((dmx_in_->sources().size() != known || !lines.empty()) && sources_changed)
        sources_changed();
    if (!batch.ended)
        return;
    // The reading ended by itself, its port closed already; what it showed stays to be read.
    input_.reset();
    timer_->stop();
    active_ = false;
    if (input_ended)
        input_ended(*batch.ended, batch.gone);
}
