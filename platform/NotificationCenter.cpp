/*
 * Keeps a mutex-guarded list of shared observer records, each holding a token, a name filter, a
 * sender filter and a handler. post copies the matching records while holding the lock, then calls
 * their handlers after releasing it, so a handler may add, remove or post without deadlocking.
 * Each record's alive flag stops a removed observer from being called from a copy taken before its
 * removal. Tokens come from a counter that starts at 1.
 */
#include "NotificationCenter.h"

#include "MainThread.h"

#include <QObject>

#include <algorithm>
#include <atomic>

namespace platform {

struct NotificationCenter::Observer
{
    ObserverToken token = 0;
    QString name;
    const void *sender = nullptr;
    Handler handler;
    // Cleared on removal, so a snapshot taken before the removal skips it.
    std::atomic<bool> alive{true};
};

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

NotificationCenter &NotificationCenter::defaultCenter()
{
    // A function-local static, built on the first call; C++ makes that first construction
    // thread-safe.
    static NotificationCenter center;
    return center;
}

ObserverToken NotificationCenter::addObserver(const QString &name, const void *sender,
                                              Handler handler)
{
    // The record is filled in before the lock is taken, so moving the handler does not hold up
    // other threads.
    auto observer = std::make_shared<Observer>();
    observer->name = name;
    observer->sender = sender;
    observer->handler = std::move(handler);
    std::lock_guard lock(m_mutex);
    // Tokens only grow, so a token is never reused and removing a stale token cannot hit a newer
    // observer.
    observer->token = m_nextToken++;
    m_observers.push_back(observer);
    return observer->token;
}

ObserverToken NotificationCenter::addObserver(const QString &name, const void *sender,
                                              QObject *context, Handler handler)
{
    const ObserverToken token = addObserver(name, sender, std::move(handler));
    if (context) {
        // context is also the connection's context object, so the removal is tied to its lifetime.
        // If the token was already removed by hand, removeObserver finds nothing and returns.
        QObject::connect(context, &QObject::destroyed, context,
                         [this, token] { removeObserver(token); });
    }
    return token;
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_observers.begin(), m_observers.end(),
                                 [token](const auto &o) { return o->token == token; });
    if (it == m_observers.end())
        return;
    (*it)->alive = false;
    m_observers.erase(it);
}

void NotificationCenter::post(const Notification &notification)
{
    std::vector<std::shared_ptr<Observer>> snapshot;
    {
        std::lock_guard lock(m_mutex);
        snapshot.reserve(m_observers.size());
        for (const auto &o : m_observers) {
            // For example, an observer with an empty name and a null sender hears every post. One
            // with name "X" and sender p hears only posts named "X" about p.
            if ((o->name.isEmpty() || o->name == notification.name)
                && (!o->sender || o->sender == notification.object))
                snapshot.push_back(o);
        }
    }
    // Handlers run without the mutex held, because the mutex is not recursive and handlers may
    // call addObserver or removeObserver.
    for (const auto &o : snapshot) {
        if (o->alive)
            o->handler(notification);
    }
}

void NotificationCenter::post(const QString &name, const void *object,
                              const QVariantMap &userInfo)
{
    post(Notification{name, object, userInfo});
}

void NotificationCenter::postOnMainThread(const QString &name, const void *object,
                                          const QVariantMap &userInfo)
{
    // The notification is captured by value, so its name and userInfo outlive the caller. this is
    // captured too, so the center must outlive the queued call.
    runOnMainThread([this, n = Notification{name, object, userInfo}] { post(n); });
}

std::size_t NotificationCenter::observerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_observers.size();
}

} // namespace platform
