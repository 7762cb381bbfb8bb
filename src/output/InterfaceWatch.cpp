/*
 * Brings two triggers, a device watcher and a repeating timer, together in the single `look_`
 * callback that the owner supplies.
 */
#include "InterfaceWatch.h"

InterfaceWatch::InterfaceWatch(const std::shared_ptr<Timekeeper>& clock, std::function<void()> look)
    : look_(std::move(look)), poll_(clock->timer([this] { look_(); }))
{
}

InterfaceWatch::~InterfaceWatch() { stop(); }

void InterfaceWatch::start(std::shared_ptr<DeviceWatcher> watcher)
{
    if (watcher_)
        watcher_->stop();
    watcher_ = std::move(watcher);
    if (watcher_)
        watcher_->start([this] { look_(); });
}

void InterfaceWatch::poll_while(bool awaited)
{
    // A running timer is left alone, so repeated calls with true do not start its interval afresh.
    if (!awaited)
        poll_->stop();
    else if (!poll_->active())
        poll_->start_repeating(DEVICE_POLL_INTERVAL);
}

void InterfaceWatch::stop()
{
    poll_->stop();
    if (watcher_)
        watcher_->stop();
    watcher_.reset();
}
