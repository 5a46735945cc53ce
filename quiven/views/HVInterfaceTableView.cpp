/*
 * Paints a table's background, its alternating stripes and its selection fill, and then lets
 * QTableView paint the cells on top. stripeRectsInClip works in document coordinates from a
 * TableStripeGeometry that stripeGeometry builds out of the view's rows. drawBackgroundInClipRect
 * shifts the clip by the vertical offset before asking for stripes, and shifts the stripes back
 * before filling. applyPalette writes the theme's colours and clears the style's own highlight,
 * and also the alternate base when a stripe colour is set. It runs again on each theme
 * notification and on outside palette changes, and a flag keeps its own setPalette from
 * retriggering it.
 */
#include "HVInterfaceTableView.h"

#include "theme/TBThemeFile.h"

#include <platform/NotificationCenter.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace quiven {

std::vector<QRectF> stripeRectsInClip(const QRectF &clip, const TableStripeGeometry &geometry)
{
    std::vector<QRectF> stripes;
    // Stripes for existing rows need both callbacks and at least one row; odd rows get a stripe
    // spanning the full clip width.
    if (geometry.rowsInRect && geometry.rectOfRow && geometry.numberOfRows > 0) {
        const auto [first, count] = geometry.rowsInRect(clip);
        for (int row = first; row < first + count; ++row) {
            if (row % 2 == 1) {
                const QRectF r = geometry.rectOfRow(row);
                stripes.emplace_back(clip.x(), r.y(), clip.width(), r.height());
            }
        }
    }
    // The pitch past the last row is the row height plus 2 for a horizontal grid style, so 20
    // becomes 22 with SolidHorizontal.
    double rowH = geometry.rowHeight;
    if (geometry.gridStyleMask
        & (TableGridStyle::SolidHorizontal | TableGridStyle::DashedHorizontal))
        rowH += 2;
    // A zero pitch would never reach the clip's end.
    if (rowH <= 0)
        return stripes;

    double y = 0;
    // Filler rows start at the last row's bottom (or 0 with no rows), and index keeps counting
    // from numberOfRows. With 5 rows, filler index 5 is odd and striped, right after the unstriped
    // row 4.
    if (geometry.numberOfRows > 0 && geometry.rectOfRow)
        y = geometry.rectOfRow(geometry.numberOfRows - 1).bottom();
    // Counting starts at the last row and not at the clip's top, so the stripes keep their parity
    // wherever the clip begins.
    for (int index = geometry.numberOfRows; y < clip.bottom(); ++index, y += rowH) {
        if (index % 2 == 1)
            stripes.emplace_back(clip.x(), y, clip.width(), rowH);
    }

    // For overscroll, k = 1 stands for row -1, which is striped, opposite the unstriped row 0.
    // With rowH 20 and clip.y -50, stripes are added at -20 and -60 and the loop stops once a
    // row's top passes -50. The do-while always adds the k = 1 row.
    if (clip.y() < 0) {
        int k = 1;
        double above = -rowH;
        do {
            if (k % 2 == 1)
                stripes.emplace_back(clip.x(), above, clip.width(), rowH);
            above -= rowH;
            ++k;
        } while (above + rowH > clip.y());
    }
    return stripes;
}

} // namespace quiven

HVInterfaceTableView::HVInterfaceTableView(QWidget *parent)
    : QTableView(parent)
{
    // The highlight is read before applyPalette makes Highlight transparent; read afterwards, it
    // would be clear.
    m_selectionFill = palette().color(QPalette::Active, QPalette::Highlight);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setShowGrid(false);
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    applyPalette();
    // On a theme change the colours are read again from the theme and the rows repainted.
    platform::NotificationCenter::defaultCenter().addObserver(
        QVThemeChanged_NotificationNameK, nullptr, this, [this](const platform::Notification &) {
            applyPalette();
            viewport()->update();
        });
}

void HVInterfaceTableView::setAlternatingBackgroundColor(const QColor &color)
{
    m_alternatingColor = color;
    applyPalette();
    viewport()->update();
}

QColor HVInterfaceTableView::backgroundColor() const
{
    // An unset background falls back to Base, which applyPalette takes from the theme.
    return m_backgroundColor.isValid() ? m_backgroundColor
                                       : palette().color(QPalette::Active, QPalette::Base);
}

void HVInterfaceTableView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    viewport()->update();
}

void HVInterfaceTableView::setSelectionFillColor(const QColor &color)
{
    m_selectionFill = color;
    viewport()->update();
}

void HVInterfaceTableView::applyPalette()
{
    // Every table of the program takes its rows' colours from the theme: the plain rows
    // "WINDOW_PITCH_WHITE_BGCOLOR", the alternate ones "WINDOWVIEW_ALTERNATEITEM_COLOR" and the
    // text "WINDOW_TEXTCOLOR" (the desktop's own, without a theme). The style's own selection
    // and, with a stripe colour of this table's, its stripe painting are turned off by making
    // their colours clear: this table paints both itself.
    m_applyingPalette = true;
    // A default palette supplies the desktop's colours for each group when the theme names no
    // colour.
    const QPalette plain;
    const QColor base = TBThemeFile::colorNamed(QStringLiteral("WINDOW_PITCH_WHITE_BGCOLOR"));
    const QColor alternate
        = TBThemeFile::colorNamed(QStringLiteral("WINDOWVIEW_ALTERNATEITEM_COLOR"));
    const QColor text = TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR"));
    QPalette pal = palette();
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        pal.setColor(group, QPalette::Highlight, Qt::transparent);
        pal.setColor(group, QPalette::Base,
                     base.isValid() ? base : plain.color(group, QPalette::Base));
        // The Disabled text colour is left as it was.
        if (group != QPalette::Disabled)
            pal.setColor(group, QPalette::Text,
                         text.isValid() ? text : plain.color(group, QPalette::Text));
        // With a stripe colour of the table's own, AlternateBase is made clear so Qt's alternate
        // rows do not cover the painted stripes.
        if (m_alternatingColor.isValid())
            pal.setColor(group, QPalette::AlternateBase, Qt::transparent);
        else
            pal.setColor(group, QPalette::AlternateBase,
                         alternate.isValid() ? alternate
                                             : plain.color(group, QPalette::AlternateBase));
    }
    setPalette(pal);
    // With autofill off, the fill from paintEvent is the only background.
    viewport()->setAutoFillBackground(false);
    m_applyingPalette = false;
}

void HVInterfaceTableView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    // setPalette sends PaletteChange at once, so the flag skips the one applyPalette itself
    // causes. An outside palette's non-clear highlight becomes the selection fill before the theme
    // colours are put back.
    if (event->type() == QEvent::PaletteChange && !m_applyingPalette) {
        const QColor highlight = palette().color(QPalette::Active, QPalette::Highlight);
        if (highlight.alpha() != 0)
            m_selectionFill = highlight;
        applyPalette();
    }
}

quiven::TableStripeGeometry HVInterfaceTableView::stripeGeometry() const
{
    quiven::TableStripeGeometry g;
    const QAbstractItemModel *m = model();
    g.numberOfRows = m ? m->rowCount(rootIndex()) : 0;
    // Qt draws grid lines inside the rows, so the row pitch already includes them.
    g.rowHeight = verticalHeader()->defaultSectionSize();
    g.gridStyleMask = quiven::TableGridStyle::None;
    // The offset is captured so rectOfRow adds it to viewport positions and returns document
    // coordinates.
    const int offset = verticalOffset();
    g.rectOfRow = [this, offset](int row) {
        return QRectF(0, rowViewportPosition(row) + offset, viewport()->width(), rowHeight(row));
    };
    g.rowsInRect = [this, offset, rows = g.numberOfRows,
                    rectOfRow = g.rectOfRow](const QRectF &rect) {
        if (rows == 0)
            return std::pair<int, int>(0, 0);
        const double contentBottom = rectOfRow(rows - 1).bottom();
        if (rect.bottom() <= 0 || rect.top() >= contentBottom)
            return std::pair<int, int>(0, 0);
        // rowAt takes viewport y, so the offset is taken off again. The bottom uses ceil minus
        // one, so a rect ending on a boundary leaves out the next row: 20-high rows and rect 0 to
        // 40 give rowAt(39), which is row 1, so the answer is first 0, count 2.
        const int first = rowAt(int(std::floor(std::max(0.0, rect.top()))) - offset);
        const int last = rowAt(int(std::ceil(std::min(contentBottom, rect.bottom()))) - 1 - offset);
        // rowAt gives -1 outside the rows, and that leaves an empty range.
        if (first < 0 || last < first)
            return std::pair<int, int>(0, 0);
        return std::pair<int, int>(first, last - first + 1);
    };
    return g;
}

void HVInterfaceTableView::drawBackgroundInClipRect(QPainter *painter, const QRectF &clip) const
{
    const QColor background = backgroundColor();
    if (background.isValid())
        painter->fillRect(clip, background);
    // Stripes are drawn only when a stripe colour is set and alternatingRowColors is on.
    if (!m_alternatingColor.isValid() || !alternatingRowColors())
        return;
    // Stripes are worked out in document coordinates and drawn in the viewport's.
    const int offset = verticalOffset();
    const QRectF documentClip = clip.translated(0, offset);
    for (const QRectF &stripe : quiven::stripeRectsInClip(documentClip, stripeGeometry()))
        painter->fillRect(stripe.translated(0, -offset), m_alternatingColor);
}

void HVInterfaceTableView::paintEvent(QPaintEvent *event)
{
    {
        // The painter is scoped so it ends before QTableView::paintEvent opens its own on the same
        // viewport.
        QPainter painter(viewport());
        const QRectF clip = event->rect();
        drawBackgroundInClipRect(&painter, clip);
        if (selectionModel() && m_selectionFill.isValid()) {
            // selectedRows lists only rows whose every column is selected; each gets a full-width
            // fill in viewport coordinates.
            const QModelIndexList rows = selectionModel()->selectedRows();
            for (const QModelIndex &row : rows) {
                const QRectF r(0, rowViewportPosition(row.row()), viewport()->width(),
                               rowHeight(row.row()));
                if (r.intersects(clip))
                    painter.fillRect(r, m_selectionFill);
            }
        }
    }
    // The cells are painted last, over the background and the selection.
    QTableView::paintEvent(event);
}
