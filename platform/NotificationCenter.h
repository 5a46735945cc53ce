#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

namespace platform {

// One notification: a name, the object it is about (compared by identity, may be null)
// and a small dictionary of named values.
struct Notification
{
    QString name;
    const void *object = nullptr;
    QVariantMap userInfo;
};

using ObserverToken = std::uint64_t;

// Process-wide publish/subscribe by string name. Delivery is synchronous, on the thread
// that posts, in the order observers were added. Observers may add or remove observers
// (themselves included) while a notification is being delivered: a removed observer is
// never called again, an added one first hears the next post.
class NotificationCenter final
{
public:
    using Handler = std::function<void(const Notification &)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    static NotificationCenter &defaultCenter();

    // sender null: every object. name empty: every name.
    ObserverToken addObserver(const QString &name, const void *sender, Handler handler);
    // The observer goes away by itself when context is destroyed.
    ObserverToken addObserver(const QString &name, const void *sender, QObject *context,
                              Handler handler);
    void removeObserver(ObserverToken token);

    void post(const Notification &notification);
    void post(const QString &name, const void *object = nullptr,
              const QVariantMap &userInfo = {});
    // Queues the post to the main thread's event loop and returns at once.
    void postOnMainThread(const QString &name, const void *object = nullptr,
                          const QVariantMap &userInfo = {});

    [[nodiscard]] std::size_t observerCount() const;

private:
    struct Observer;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Observer>> m_observers;
    ObserverToken m_nextToken = 1;
};

} // namespace platform
