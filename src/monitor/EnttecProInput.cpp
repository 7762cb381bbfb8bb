/*
 * Reads a widget's serial port on a thread of its own and gathers what arrives into batches for
 * the owner. start() waits until that thread has opened the port or failed, then leaves it
 * looping: bytes go through the parser into a local batch, which publish() merges into `pending_`
 * under the mutex. take() empties `pending_` from the owner's side. A read failure ends the loop
 * and travels as the last batch, while stop() sets a flag and joins.
 */
#include "EnttecProInput.h"

#include <algorithm>
#include <future>

#include "drivers/EnttecProDriver.h"
#include "protocol/EnttecProMessages.h"
#include "core/DMXError.h"

void DmxInputBatch::add(const DmxInputBatch& later)
{
    frames += later.frames;
    other_start_codes += later.other_start_codes;
    overflows += later.overflows;
    overruns += later.overruns;
    kept.insert(kept.end(), later.kept.begin(), later.kept.end());
    // The oldest frames go first: 1000 kept and 100 added make 1100, so the first 76 are erased.
    if (kept.size() > INPUT_FRAMES_KEPT)
        kept.erase(kept.begin(), kept.end() - std::ptrdiff_t(INPUT_FRAMES_KEPT));
    // A later batch holding only losses or other start codes has no levels, and the earlier ones
    // stay.
    if (later.levels) {
        levels = later.levels;
        slot_count = later.slot_count;
    }
    if (later.ended) {
        ended = later.ended;
        gone = later.gone;
    }
}

void DmxInputBatch::take(const EnttecProReceived& received, std::chrono::steady_clock::time_point when, bool keep)
{
    // A frame after a loss may itself be cut short: counted, its levels not shown.
    if (received.status & (ENTTEC_PRO_QUEUE_OVERFLOW | ENTTEC_PRO_OVERRUN)) {
        // Both bits may be set in one message, which then counts once in each counter.
        overflows += (received.status & ENTTEC_PRO_QUEUE_OVERFLOW) ? 1 : 0;
        overruns += (received.status & ENTTEC_PRO_OVERRUN) ? 1 : 0;
        return;
    }
    if (received.start_code != DMX_START_CODE) {
        ++other_start_codes;
        return;
    }
    ++frames;
    // Starts at zero, so a short frame leaves the slots it did not carry at 0 and nothing of the
    // frame before shows through.
    std::array<std::uint8_t, CHANNELS> shown{};
    std::copy(received.levels.begin(), received.levels.end(), shown.begin());
    levels = shown;
    slot_count = int(received.levels.size());
    if (keep && kept.size() < INPUT_FRAMES_KEPT)
        kept.push_back({std::vector<std::uint8_t>(received.levels.begin(), received.levels.end()), when});
}

EnttecProInput::EnttecProInput(SerialPortFactory make_port, QString port_name_)
    : port_name(std::move(port_name_)), make_port_(std::move(make_port))
{
}

EnttecProInput::~EnttecProInput() { stop(); }

void EnttecProInput::start(std::function<void()> ready)
{
    // Joins any earlier thread, so the members below can be set without the lock.
    stop();
    ready_ = std::move(ready);
    stopping_ = false;
    pending_ = {};
    // The port lives on the reading thread from its open to its close; the open's outcome comes
    // back here.
    std::promise<void> opened;
    std::future<void> outcome = opened.get_future();
    thread_ = std::thread([this, opened = std::move(opened)]() mutable {
        std::unique_ptr<SerialPort> port;
        try {
            port = make_port_();
            SerialSettings settings = ENTTEC_PRO_SETTINGS;
            settings.reads = true;
            port->open(port_name, settings);
            port->write(encode_enttec_pro_receive_mode(false));
            port->drain();
        } catch (...) {
            if (port)
                try {
                    port->close();
                } catch (...) {
                }
            opened.set_exception(std::current_exception());
            return;
        }
        // Releases start() before the first read; `ready` may therefore run before start() has
        // returned.
        opened.set_value();
        read_until_stopped(std::move(port));
    });
    try {
        outcome.get();
    } catch (...) {
        // The thread has already left after passing on its exception. Joining it makes running()
        // false and lets a later start() assign `thread_`.
        thread_.join();
        throw;
    }
}

void EnttecProInput::read_until_stopped(std::unique_ptr<SerialPort> port)
{
    EnttecProParser parser;
    std::array<std::uint8_t, 4096> buffer{};
    DmxInputBatch batch;
    // Copied once: a change to the setting while reading counts from the next start().
    const bool keep = keep_every_frame;
    const auto message = [&batch, keep](std::uint8_t label, std::span<const std::uint8_t> data) {
        if (label != ENTTEC_PRO_RECEIVED_DMX)
            return;
        if (const std::optional<EnttecProReceived> received = parse_enttec_pro_received(data))
            batch.take(*received, std::chrono::steady_clock::now(), keep);
    };
    try {
        while (!stopping_) {
            const std::size_t got = port->read(buffer, INPUT_READ_WAIT);
            parser.feed(std::span(buffer).first(got), message);
            if (!batch.empty())
                publish(batch);
        }
    } catch (const DMXError& error) {
        batch.ended = error.message();
        batch.gone = error.kind() == ErrorKind::DeviceGone;
    } catch (const std::exception& error) {
        batch.ended = QString::fromLocal8Bit(error.what());
    }
    try {
        port->close(); // at once: Linux keeps a pulled adapter's name while it is held open
    } catch (...) {
    }
    // An error met while stop() is waiting is not reported, since the owner asked for the end.
    if (batch.ended && !stopping_)
        publish(batch);
}

void EnttecProInput::publish(DmxInputBatch& batch)
{
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        // Only the batch that finds `pending_` empty calls `ready_`: three publishes before one
        // take() give one call. That call is made after the lock is released, so it does not block
        // a take().
        first = pending_.empty();
        pending_.add(batch);
    }
    batch = {};
    if (first && ready_)
        ready_();
}

DmxInputBatch EnttecProInput::take()
{
    std::lock_guard lock(mutex_);
    return std::exchange(pending_, DmxInputBatch{});
}

void EnttecProInput::stop()
{
    // Must run on a thread other than the reading one, which cannot join itself. What is pending
    // stays for a last take() until the next start() clears it.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
}
