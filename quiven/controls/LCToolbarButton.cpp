/*
 * Paints a flat push button as an image above a centred title, in place of the button's own
 * drawing. setImage stores the image and asks for a repaint, and paintEvent places both through
 * the static imageRect and titleRect, which work from bounds and sizes alone.
 */
#include "LCToolbarButton.h"

#include "ControlDrawing.h"
#include "views/CellText.h"

#include <hollin/HVFonts.h>
#include <platform/Geometry.h>

#include <QPainter>

using platform::R;

LCToolbarButton::LCToolbarButton(QWidget *parent)
    : QPushButton(parent)
{
    setFlat(true);
    setFont(hollin::systemFontOfSize(11));
    // The title's colour is looked up by theme name at each paint, so a repaint picks up a new
    // theme.
    quiven::repaintOnThemeChange(this);
}

void LCToolbarButton::setImage(const QImage &image)
{
    m_image = image;
    update();
}

quiven::AttributedTitle LCToolbarButton::attrTitle() const
{
    return { text(), hollin::systemFontOfSize(11),
             quiven::themeColor("TOOLBARITEM_INACTIVE_COLOR") };
}

QRectF LCToolbarButton::imageRect(const QRectF &bounds, const QSizeF &imageSize)
{
    // A size with no width or height gives a null rect, which also keeps the division below off a
    // zero height.
    if (imageSize.isEmpty())
        return {};
    // Keeps the aspect ratio at 22 high: a 44x22 image stays 44 wide and, in bounds 60 wide,
    // starts at 60*0.5 - 44*0.5 = 8 before R; its top is always at y 0.
    const double width = imageSize.width() * kImageHeight / imageSize.height();
    return QRectF(bounds.x() + R(bounds.width() * 0.5 - width * 0.5), 0, width, kImageHeight);
}

QRectF LCToolbarButton::titleRect(const QRectF &bounds, const QSizeF &titleSize)
{
    return QRectF(bounds.x() + R(bounds.width() * 0.5 - titleSize.width() * 0.5),
                  bounds.bottom() - titleSize.height(), titleSize.width(), titleSize.height());
}

void LCToolbarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    quiven::drawImageInRect(painter, m_image, imageRect(bounds, quiven::imagePointSize(m_image)),
                            kImageOpacity);
    const quiven::AttributedTitle title = attrTitle();
    const QSizeF size = quiven::naturalTextSize(title.text, title.font);
    quiven::drawTextAt(painter, titleRect(bounds, size).topLeft(), title.text, title.font,
                       title.color);
}
