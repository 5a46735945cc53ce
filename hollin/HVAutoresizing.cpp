#include "HVAutoresizing.h"

#include <QEvent>
#include <QResizeEvent>
#include <QVariant>
#include <QWidget>

namespace {

const char *const kMaskProperty = "hvAutoresizingMask";
const char *const kInstalledProperty = "hvAutoresizingInstalled";
// The parent's size the children's frames were last worked out for.
const char *const kLastSizeProperty = "hvAutoresizingLastSize";
// A child's frame before rounding to whole pixels: worked on from there, so that many resizes
// do not add up their rounding.
const char *const kFrameProperty = "hvAutoresizingFrame";

class Follower final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            auto *parent = static_cast<QWidget *>(watched);
            const auto *resize = static_cast<QResizeEvent *>(event);
            // A hidden parent gets its resize only when it shows, without the old size: the
            // size the children last followed stands in.
            QSize oldSize = parent->property(kLastSizeProperty).toSize();
            if (!oldSize.isValid())
                oldSize = resize->oldSize();
            parent->setProperty(kLastSizeProperty, resize->size());
            if (oldSize.isValid() && oldSize != resize->size()) {
                for (QObject *o : parent->children()) {
                    auto *child = qobject_cast<QWidget *>(o);
                    if (!child || child->isWindow())
                        continue;
                    const auto m = HVAutoresizing::mask(child);
                    if (m == platform::Autoresize::None)
                        continue;
                    QRectF frame = child->property(kFrameProperty).toRectF();
                    // A frame set by someone else since is the one to follow.
                    if (frame.isNull() || frame.toRect() != child->geometry())
                        frame = QRectF(child->geometry());
                    frame = platform::autoresizedFrame(frame, QSizeF(oldSize),
                                                       QSizeF(resize->size()), m);
                    child->setProperty(kFrameProperty, frame);
                    child->setGeometry(frame.toRect());
                }
            }
        }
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
    parent->setProperty(kLastSizeProperty, parent->size());
    parent->installEventFilter(new Follower(parent));
}

} // namespace HVAutoresizing
