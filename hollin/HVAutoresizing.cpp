/*
 * Children of a widget follow its resizes through a per-child autoresizing mask stored as a
 * dynamic property on the child. install() attaches one event filter to the parent, owned by the
 * parent, and that filter recomputes each masked child's geometry from the old and new parent
 * sizes on every real resize. setMask() alone does nothing until install() has run on the parent,
 * and the two calls can come in either order because the mask is read at each resize.
 */
#include "HVAutoresizing.h"

#include <QEvent>
#include <QResizeEvent>
#include <QVariant>
#include <QWidget>

namespace {

const char *const kMaskProperty = "hvAutoresizingMask";
const char *const kInstalledProperty = "hvAutoresizingInstalled";

class Follower final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            auto *parent = static_cast<QWidget *>(watched);
            const auto *resize = static_cast<QResizeEvent *>(event);
            const QSize oldSize = resize->oldSize();
            // An invalid old size gives nothing to scale from, and an unchanged size needs no
            // work.
            if (oldSize.isValid() && oldSize != resize->size()) {
                for (QObject *o : parent->children()) {
                    auto *child = qobject_cast<QWidget *>(o);
                    if (!child || child->isWindow())
                        continue;
                    const auto m = HVAutoresizing::mask(child);
                    if (m == platform::Autoresize::None)
                        continue;
                    child->setGeometry(platform::autoresizedFrame(QRectF(child->geometry()),
                                                                  QSizeF(oldSize),
                                                                  QSizeF(resize->size()), m)
                                           .toRect());
                }
            }
        }
        // The event is passed on, so the parent still handles its own resize.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace HVAutoresizing {

void setMask(QWidget *child, platform::AutoresizeMask mask)
{
    child->setProperty(kMaskProperty, QVariant::fromValue(mask.toInt()));
}

platform::AutoresizeMask mask(const QWidget *child)
{
    return platform::AutoresizeMask::fromInt(child->property(kMaskProperty).toInt());
}

void install(QWidget *parent)
{
    if (parent->property(kInstalledProperty).toBool())
        return;
    parent->setProperty(kInstalledProperty, true);
    parent->installEventFilter(new Follower(parent));
}

} // namespace HVAutoresizing
