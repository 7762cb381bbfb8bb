#include "LoopSession.h"

#include <algorithm>

#include "core/DMXError.h"
#include "core/Ipv4.h"

QString loop_back_text(const LoopWayBack& back)
{
    if (back.input == LoopInput::EnttecPro)
        return QStringLiteral("the Enttec Pro input on %1").arg(back.port);
    QString text = QStringLiteral("%1 universe %2").arg(back.input == LoopInput::Sacn ? QStringLiteral("sACN") : QStringLiteral("Art-Net")).arg(back.universe);
    if (back.via)
        text += QStringLiteral(" via ") + dotted_ipv4(*back.via);
    return text;
}

LoopSession::LoopSession(ChannelControl& control, const Platform& platform, Hooks hooks)
    : control_(control), platform_(platform), hooks_(std::move(hooks))
{
}

LoopSession::~LoopSession()
{
    if (running())
        stop();
    input_.reset();
    if (lent_ && hooks_.lend_artnet_port)
        hooks_.lend_artnet_port(false);
}

std::optional<DMXError> LoopSession::listen(const LoopWayBack& back)
{
    back_ = back;
    input_lost_ = false;
    auto input = std::make_unique<Monitor>(platform_, [this](const QString& line, bool warning) {
        if (warning && hooks_.warn)
            hooks_.warn(line);
    });
    input->frame_heard = [this](std::span<const std::uint8_t> frame, Monitor::Clock::time_point when) {
        if (run_)
            run_->heard(frame, when);
    };
    input->frame_elsewhere = [this](int universe, std::span<const std::uint8_t> frame) {
        if (run_)
            run_->heard_elsewhere(universe, frame);
    };
    // Said at once; the run ends at its next step, outside the monitor's own call.
    input->input_ended = [this](const QString& reason, bool gone) {
        input_lost_ = true;
        hooks_.log(input_ended_text(back_.port, reason, gone), true);
    };
    const bool artnet = back.input == LoopInput::ArtNet;
    if (artnet && hooks_.lend_artnet_port) {
        hooks_.lend_artnet_port(true);
        lent_ = true;
    }
    try {
        if (back.input == LoopInput::EnttecPro)
            input->start_input(back.port);
        else
            input->start(back.input == LoopInput::Sacn ? MonitorProtocol::Sacn : MonitorProtocol::ArtNet, back.universe, back.via);
    } catch (const DMXError& error) {
        if (lent_) {
            hooks_.lend_artnet_port(false);
            lent_ = false;
        }
        return DMXError(QStringLiteral("Error starting the loop's input: ") +
                            (back.input == LoopInput::EnttecPro ? back.port + QStringLiteral(": ") : QString()) + error.message(),
                        error.kind());
    }
    if (input->port_shared() && hooks_.warn)
        hooks_.warn(port_shared_text(input->protocol(), QStringLiteral("only frames sent to multicast or broadcast addresses come back")));
    input_ = std::move(input);
    return std::nullopt;
}

void LoopSession::start(LoopSettings settings)
{
    const auto now = platform_.clock->now();
    run_.emplace(settings, now, loop_first_number(now));
    // A test frame heard on this universe while the way back listens on another is the settings'
    // doing, not the path's.
    run_->sent_on(control_.driver() ? control_.driver()->sending_universe() : std::nullopt);
    end_ = End::NotYet;
    dark_ = false;
    failed_before_ = control_.frames_failed();
}

std::optional<LoopSession::Clock::time_point> LoopSession::advance()
{
    if (!running())
        return std::nullopt;
    if (input_lost_ || !input_) {
        finish(End::InputLost);
        return std::nullopt;
    }
    auto now = platform_.clock->now();
    auto next = Clock::time_point::max(); // the earliest of what is due
    // Where the owner keeps the line alive, frames slower than its rule are repeated between
    // them: the copy that comes back is no duplicate of the path's.
    if (control_.keeps_alive_by_caller() && run_->frames_sent() > 0) {
        if (const auto due = control_.time_to_keep_alive(); due && due->count() <= 0) {
            if (const auto failure = control_.keep_alive())
                control_.say_error(ChannelControl::SEND_ERROR + failure->message, failure->kind);
            else if (run_->next_due())
                run_->repeated();
        }
        if (const auto due = control_.time_to_keep_alive())
            next = std::min(next, now + *due);
    }
    if (const std::optional<Clock::time_point> due = run_->next_due()) {
        if (now < *due)
            return std::min(next, *due);
        // A frame still on the line would be replaced, not followed, by the next: it waits.
        if (!control_.progress()->idle())
            return now + LOOP_LINE_BUSY_RETRY;
        // A frame that failed has said why: the run ends there, rather than with a line a frame.
        if (control_.output_missing() || control_.frames_failed() > failed_before_) {
            finish(End::OutputFailed);
            return std::nullopt;
        }
        control_.channel_values = run_->next_frame();
        if (hooks_.send) {
            if (!hooks_.send()) {
                finish(End::OutputFailed);
                return std::nullopt;
            }
        } else {
            control_.send_current_frame();
        }
        run_->sent(now);
        if (control_.keeps_alive_by_caller())
            if (const auto due = control_.time_to_keep_alive()) // counted from this frame
                next = std::min(next, platform_.clock->now() + *due);
        if (const auto following = run_->next_due())
            return std::min(next, *following);
    }
    // The rig goes dark as soon as the last frame has gone; the all-0 frame, and the line's
    // keep-alives that repeat it, are no test frames: stragglers are still told apart. Handed
    // while the last test frame still waits for the line, it would take its place.
    if (!dark_ && !control_.progress()->idle())
        return now + LOOP_LINE_BUSY_RETRY;
    if (!dark_)
        dark();
    now = platform_.clock->now();
    if (run_->over(now)) {
        finish(End::Done);
        return std::nullopt;
    }
    return std::min({next, now + LOOP_STRAGGLER_POLL, std::max(now, *run_->stragglers_until())});
}

LoopFigures LoopSession::result() const
{
    if (!run_)
        return {};
    const bool stopped = end_ == End::Stopped;
    LoopFigures figures = run_->figures(platform_.clock->now(), !stopped);
    figures.stopped = stopped;
    return figures;
}

void LoopSession::stop()
{
    if (running())
        finish(End::Stopped);
}

void LoopSession::finish(End why)
{
    end_ = why;
    if (hooks_.ending)
        hooks_.ending(why);
    input_.reset();
    if (lent_ && hooks_.lend_artnet_port) {
        hooks_.lend_artnet_port(false);
        lent_ = false;
    }
    if (!dark_)
        dark();
}

void LoopSession::dark()
{
    dark_ = true;
    if (hooks_.go_dark)
        return hooks_.go_dark();
    control_.channel_values.fill(0);
    control_.send_current_frame();
    if (control_.redraw)
        control_.redraw();
}
