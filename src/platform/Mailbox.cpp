#include "Mailbox.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <mutex>

struct Mailbox::Address::State {
    std::mutex mutex;
    QObject* context = nullptr; // of the owner's thread; null once closed

    bool open()
    {
        const std::lock_guard lock(mutex);
        return context != nullptr;
    }
};

void Mailbox::Address::post(std::function<void()> task) const
{
    if (!state_)
        return;
    const std::lock_guard lock(state_->mutex);
    if (!state_->context)
        return;
    // Checked again where it runs: the mailbox may close while the task waits in the queue.
    QMetaObject::invokeMethod(
        state_->context,
        [state = state_, task = std::move(task)] {
            if (state->open())
                task();
        },
        Qt::QueuedConnection);
}

Mailbox::Mailbox()
{
    address_.state_ = std::make_shared<Address::State>();
    address_.state_->context = new QObject;
}

Mailbox::~Mailbox() { close(); }

void Mailbox::close()
{
    QObject* context = nullptr;
    {
        const std::lock_guard lock(address_.state_->mutex);
        std::swap(context, address_.state_->context);
    }
    if (!context)
        return;
    if (context->thread() == QThread::currentThread())
        delete context; // with whatever is still queued to it
    else
        context->deleteLater();
}
