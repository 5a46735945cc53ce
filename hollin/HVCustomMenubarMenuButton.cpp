/*
 * Draws and drives one menubar button. HVCustomMenubarMenuButtonCell holds the fixed geometry and
 * the static drawing steps, and the widget calls them from paintEvent in this order: bezel,
 * highlight fill, bezel again, image, title. The highlight comes from three states: pressed, menu
 * open (set on a left press and cleared by the menu's aboutToHide), and flashing (set while
 * menuKeyEquivalent runs a shortcut). A checked toggle button is drawn "on", with its image and
 * title wrapped in a blurred glow built by glowImage and boxBlur. The white and selection-tinted
 * copies of the image are cached, and setImage drops them.
 */
#include "HVCustomMenubarMenuButton.h"

#include "HVFonts.h"
#include "HVImageExtensions.h"
#include "HVLayout.h"

#include "platform/Geometry.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <vector>

using platform::R;

namespace {

// One horizontal then one vertical running-sum pass of a box blur over premultiplied pixels.
void boxBlur(QImage &image, int radius)
{
    // A radius of 0 or less leaves the image untouched, so a tiny blur radius costs nothing.
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    // One buffer sized to the longer side serves both passes, since a row holds w pixels and a
    // column holds h.
    std::vector<QRgb> line(std::max(w, h));
    // The same loop blurs rows and columns; pixelAt maps (line index, position) to a pixel, and
    // the two calls below swap which coordinate is which.
    const auto pass = [&](int count, int length, auto pixelAt) {
        for (int i = 0; i < count; ++i) {
            // The row or column is copied first because results are written back in place; without
            // the copy, later sums would read pixels that are already blurred.
            for (int j = 0; j < length; ++j)
                line[j] = *pixelAt(i, j);
            for (int j = 0; j < length; ++j) {
                int a = 0, r = 0, g = 0, b = 0, n = 0;
                // The window is clipped to the line's ends, so pixels near an edge sum fewer than
                // 2 * radius + 1 neighbours.
                for (int k = std::max(0, j - radius); k <= std::min(length - 1, j + radius); ++k) {
                    const QRgb p = line[k];
                    a += qAlpha(p);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                    ++n;
                }
                const int span = 2 * radius + 1;
                Q_UNUSED(n);
                *pixelAt(i, j) = qRgba(r / span, g / span, b / span, a / span);
            }
        }
    };
    // First pass: h rows of w pixels each, addressed as (y, x).
    pass(h, w, [&](int y, int x) { return reinterpret_cast<QRgb *>(image.scanLine(y)) + x; });
    // Second pass: w columns of h pixels each, reading the rows the first pass already blurred.
    pass(w, h, [&](int x, int y) { return reinterpret_cast<QRgb *>(image.scanLine(y)) + x; });
}

} // namespace

double HVCustomMenubarMenuButtonCell::buttonWidth(double titleWidth)
{
    // For a title 40 wide the button is 40 + 19 + 35 = 94; with no title it is 37, the image area
    // and a little more.
    return titleWidth > 0 ? titleWidth + 19 + kImageAreaWidth : 37;
}

QRectF HVCustomMenubarMenuButtonCell::imageRect(const QRectF &frame, const QSizeF &imageSize)
{
    // 17.5 is half of the 35-wide image area, so the image is centred there horizontally and on
    // the frame's vertical centre, with both edges rounded by R.
    return { R(17.5 - imageSize.width() * 0.5), R(frame.center().y() - imageSize.height() * 0.5),
             imageSize.width(), imageSize.height() };
}

QRectF HVCustomMenubarMenuButtonCell::titleRect(const QRectF &frame, double titleHeight)
{
    // The title sits 2 below true vertical centring and starts at the line; its width is the whole
    // frame, and drawTitle narrows it.
    return { kImageAreaWidth, R(frame.center().y() - titleHeight * 0.5) + 2, frame.width(),
             titleHeight };
}

QPointF HVCustomMenubarMenuButtonCell::menuPoint(const QRectF &cellFrame)
{
    return { cellFrame.x(), cellFrame.y() + cellFrame.height() + 5 };
}

QColor HVCustomMenubarMenuButtonCell::selectionColor()
{
    // The active palette's highlight colour, read on every call, so a palette change shows on the
    // next paint.
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

void HVCustomMenubarMenuButtonCell::drawBezel(QPainter &painter, const QRectF &frame,
                                              bool highlighted)
{
    // The line is white over the selection fill and dark grey otherwise.
    const QColor line = highlighted ? QColor(Qt::white) : QColor::fromRgbF(0.14f, 0.14f, 0.14f);
    painter.fillRect(QRectF(frame.x(), frame.y(), 1, frame.height()), line);
    // The second line divides the image area from the title.
    painter.fillRect(QRectF(frame.x() + kImageAreaWidth, frame.y(), 1, frame.height()), line);
}

void HVCustomMenubarMenuButtonCell::drawInteriorBackground(QPainter &painter, const QRectF &frame,
                                                           bool highlighted)
{
    if (highlighted)
        painter.fillRect(frame, selectionColor());
}

QImage HVCustomMenubarMenuButtonCell::glowImage(const QImage &image, const QColor &color,
                                                double blurRadius)
{
    // A null image yields a null glow, so callers draw nothing for it.
    if (image.isNull())
        return {};
    const double dpr = image.devicePixelRatio();
    // The margin is in device pixels, so the blur never runs off the canvas; for example a radius
    // of 13.64 at ratio 2 gives ceil(27.28) = 28 pixels on each side.
    const int margin = int(std::ceil(blurRadius * dpr));
    QImage glow(image.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
        QPainter p(&glow);
        QImage shape = imageTintedWithColor(image, color);
        // The ratio is set to 1 so drawImage places the source pixel for pixel on the device-pixel
        // canvas.
        shape.setDevicePixelRatio(1);
        p.drawImage(margin, margin, shape);
    }
    // Three box passes come close to a Gaussian of the blur radius.
    const int box = std::max(1, int(std::lround(blurRadius * dpr / 3)));
    for (int i = 0; i < 3; ++i)
        boxBlur(glow, box);
    {
        // The untinted image is drawn again on top of the blurred tint, so only the colour halo is
        // soft.
        QPainter p(&glow);
        QImage plain = image;
        plain.setDevicePixelRatio(1);
        p.drawImage(margin, margin, plain);
    }
    // The ratio goes back on the result so it is drawn at its logical size: the source's size plus
    // 2 × margin / dpr.
    glow.setDevicePixelRatio(dpr);
    return glow;
}

// ---------------------------------------------------------------------------------------------

HVCustomMenubarMenuButton::HVCustomMenubarMenuButton(QWidget *parent)
    : QAbstractButton(parent)
{
    // The menubar's font: the interface font at 15 points.
    setFont(hollin::systemFontOfSize(15));
    // With NoFocus the button never takes keyboard focus away from the window's content.
    setFocusPolicy(Qt::NoFocus);
    // The button stays zero-sized until sizeToFit runs on a parent or font change.
    resize(0, 0);
}

HVCustomMenubarMenuButton::~HVCustomMenubarMenuButton() = default;

void HVCustomMenubarMenuButton::setImage(const QImage &image)
{
    m_image = image;
    // Both cached copies are cleared so invertedImage and onImage rebuild them from the new image.
    m_invertedImage = {};
    m_onImage = {};
    update();
}

void HVCustomMenubarMenuButton::setDarkMode(bool dark)
{
    m_darkMode = dark;
    update();
}

void HVCustomMenubarMenuButton::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    update();
}

QImage HVCustomMenubarMenuButton::invertedImage()
{
    // The copy is built only when it is missing and a source exists, so a copy set by
    // setInvertedImage is kept until setImage runs.
    if (m_invertedImage.isNull() && !m_image.isNull())
        m_invertedImage = imageTintedWithColor(m_image, Qt::white);
    return m_invertedImage;
}

QImage HVCustomMenubarMenuButton::onImage()
{
    if (m_onImage.isNull() && !m_image.isNull())
        m_onImage = imageTintedWithColor(m_image, HVCustomMenubarMenuButtonCell::selectionColor());
    return m_onImage;
}

QSize HVCustomMenubarMenuButton::sizeHint() const
{
    const double titleWidth
        = text().isEmpty() ? 0 : QFontMetricsF(font()).horizontalAdvance(text());
    return { int(std::ceil(HVCustomMenubarMenuButtonCell::buttonWidth(titleWidth))),
             int(HVCustomMenubarMenuButtonCell::kHeight) };
}

void HVCustomMenubarMenuButton::sizeToFit()
{
    resize(sizeHint());
}

bool HVCustomMenubarMenuButton::isHighlighted() const
{
    // isDown() covers an ordinary press; the other two flags are set only by this class.
    return isDown() || m_flashing || m_menuOpen;
}

QAction *HVCustomMenubarMenuButton::actionForKeyEquivalent(const QMenu *menu,
                                                           const QKeyEvent *event)
{
    if (!menu || !event)
        return nullptr;
    // KeypadModifier is stripped so a key typed on the keypad matches a shortcut written with the
    // main keys.
    const QKeyCombination pressed(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key()));
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        // A submenu is searched through even when its own action is disabled; only leaf items are
        // checked for being enabled.
        if (QMenu *sub = action->menu()) {
            if (QAction *found = actionForKeyEquivalent(sub, event))
                return found;
            continue;
        }
        if (!action->isEnabled())
            continue;
        for (const QKeySequence &shortcut : action->shortcuts()) {
            // Only one-key shortcuts can match, because a single key event cannot complete a
            // multi-key sequence.
            if (shortcut.count() == 1 && shortcut[0] == pressed)
                return action;
        }
    }
    return nullptr;
}

bool HVCustomMenubarMenuButton::menuKeyEquivalent(QKeyEvent *event)
{
    QAction *action = actionForKeyEquivalent(m_menu, event);
    if (!action)
        return false;
    // Lit at once, and for a moment after the command ran.
    m_flashing = true;
    repaint();
    // The QPointer lets the delayed lambda do nothing if the button has been destroyed before it
    // runs.
    QPointer<HVCustomMenubarMenuButton> self(this);
    blockAfterDelay(
        [self] {
            if (!self)
                return;
            self->m_flashing = false;
            self->repaint();
        },
        HVCustomMenubarMenuButtonCell::kFlashSeconds);
    // The item runs only after the flash is scheduled, so the flash is reset even if the command
    // takes long.
    action->trigger();
    return true;
}

void HVCustomMenubarMenuButton::mousePressEvent(QMouseEvent *event)
{
    // A left press on a button with a menu opens it below the button; any other press is a
    // plain button's.
    if (m_menu && event->button() == Qt::LeftButton) {
        // repaint rather than update, so the lit state is on screen before popup shows the menu.
        m_menuOpen = true;
        repaint();
        QPointer<HVCustomMenubarMenuButton> self(this);
        // The single-shot connection clears the open state on this hide only, so repeated presses
        // do not stack handlers.
        connect(
            m_menu, &QMenu::aboutToHide, this,
            [self] {
                if (!self)
                    return;
                self->m_menuOpen = false;
                self->update();
            },
            Qt::SingleShotConnection);
        const QPointF at = HVCustomMenubarMenuButtonCell::menuPoint(QRectF(rect()));
        m_menu->popup(mapToGlobal(at.toPoint()));
        // The event is accepted and not passed on, so QAbstractButton never sets the down state or
        // emits clicked for a menu press.
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void HVCustomMenubarMenuButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // A new font changes the title width, so the size is recomputed.
    if (event->type() == QEvent::FontChange)
        sizeToFit();
}

bool HVCustomMenubarMenuButton::event(QEvent *event)
{
    // Moving into a window sizes the button to its title.
    if (event->type() == QEvent::ParentChange && parentWidget())
        sizeToFit();
    return QAbstractButton::event(event);
}

void HVCustomMenubarMenuButton::drawImage(QPainter &painter, const QRectF &frame, bool highlighted,
                                          bool on)
{
    if (m_image.isNull())
        return;
    // The image's logical size, so a 2× image of 32 pixels is placed as 16 points.
    const QSizeF size = QSizeF(m_image.size()) / m_image.devicePixelRatio();
    const QRectF target = HVCustomMenubarMenuButtonCell::imageRect(frame, size);
    // White takes precedence: a highlighted or dark-mode button never shows the tinted or glowing
    // look.
    if (highlighted || m_darkMode) {
        painter.drawImage(target, invertedImage());
    } else if (on) {
        const QImage glow = HVCustomMenubarMenuButtonCell::glowImage(
            onImage(), HVCustomMenubarMenuButtonCell::selectionColor());
        // The glow's logical margin, recovered from its size, so the glow extends evenly around
        // the image's rectangle.
        const double margin = (glow.width() / glow.devicePixelRatio() - size.width()) / 2;
        painter.drawImage(target.adjusted(-margin, -margin, margin, margin), glow);
    } else {
        painter.drawImage(target, m_image);
    }
}

void HVCustomMenubarMenuButton::drawTitle(QPainter &painter, const QRectF &frame, bool highlighted,
                                          bool on)
{
    if (text().isEmpty())
        return;
    const QFontMetricsF metrics(font());
    // The title's rectangle starts at the line; the 19 points the width gives beyond the
    // title are its margins, so it is centred in the part right of the line.
    QRectF rect = HVCustomMenubarMenuButtonCell::titleRect(frame, metrics.height());
    // For a 94-wide button the rectangle is 59 wide, and a 40-wide title centred in it leaves 9.5
    // on each side, the 19 of buttonWidth.
    rect.setWidth(std::max(0.0, frame.width() - HVCustomMenubarMenuButtonCell::kImageAreaWidth));
    QColor color = m_titleColor;
    if (highlighted || m_darkMode)
        color = Qt::white;
    else if (on)
        color = HVCustomMenubarMenuButtonCell::selectionColor();
    painter.setFont(font());
    // Only a checked toggle that is neither highlighted nor dark gets the glow; every other state
    // draws plain text below.
    if (on && !highlighted && !m_darkMode) {
        // The glow: the title drawn into an image and blurred in the selection colour.
        const double dpr = devicePixelRatioF();
        // The text image is rendered at device resolution, so the glow stays sharp on high-density
        // screens.
        QImage text((rect.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        text.fill(Qt::transparent);
        text.setDevicePixelRatio(dpr);
        {
            QPainter p(&text);
            p.setFont(font());
            p.setPen(color);
            p.drawText(QRectF(QPointF(0, 0), rect.size()), Qt::AlignHCenter | Qt::AlignTop,
                       this->text());
        }
        const QImage glow = HVCustomMenubarMenuButtonCell::glowImage(text, color);
        const double margin = (glow.width() / glow.devicePixelRatio() - rect.width()) / 2;
        painter.drawImage(rect.adjusted(-margin, -margin, margin, margin), glow);
        return;
    }
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignHCenter | Qt::AlignTop, text());
}

void HVCustomMenubarMenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF frame(rect());
    const bool highlighted = isHighlighted();
    // "On" applies only to toggle buttons; a checked plain button draws as off.
    const bool on = m_toggleButton && isChecked();
    HVCustomMenubarMenuButtonCell::drawBezel(painter, frame, highlighted);
    HVCustomMenubarMenuButtonCell::drawInteriorBackground(painter, frame, highlighted);
    // The highlight fill covers the lines, so they are drawn again on top of it.
    if (highlighted)
        HVCustomMenubarMenuButtonCell::drawBezel(painter, frame, highlighted);
    drawImage(painter, frame, highlighted, on);
    drawTitle(painter, frame, highlighted, on);
}
