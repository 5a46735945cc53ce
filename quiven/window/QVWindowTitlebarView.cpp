/*
 * Paints the main window's title, or in its place a now-playing line with its time, clipped to the
 * space left between the insets. Setters repaint only when a value actually changes. Theme changes
 * arrive through the observer added by load, and title changes through an event filter installed
 * on the window each time the view is shown. shownNowPlayingText and shownWindowTitle compute with
 * the same fonts and width as paintEvent, so they return the strings it draws.
 */
#include "QVWindowTitlebarView.h"

#include "theme/TBThemeFile.h"

#include "platform/NotificationCenter.h"
#include "varnel/HVFont.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <optional>

QVWindowTitlebarView::QVWindowTitlebarView(QWidget *parent)
    : QWidget(parent)
{
}

QVWindowTitlebarView::~QVWindowTitlebarView()
{
    // An id of 0 means load never ran, so there is nothing to remove.
    if (m_themeObserver)
        platform::NotificationCenter::defaultCenter().removeObserver(m_themeObserver);
}

void QVWindowTitlebarView::load()
{
    // The guard makes a repeat call do nothing instead of adding a second observer.
    if (m_themeObserver)
        return;
    m_themeObserver = platform::NotificationCenter::defaultCenter().addObserver(
        QVThemeChanged_NotificationNameK, nullptr, this,
        [this](const platform::Notification &) { update(); });
}

bool QVWindowTitlebarView::eventFilter(QObject *watched, QEvent *event)
{
    // Only the watched window's title change triggers a repaint. The event still goes on to the
    // base class's filter.
    if (watched == window() && event->type() == QEvent::WindowTitleChange)
        update();
    return QWidget::eventFilter(watched, event);
}

void QVWindowTitlebarView::showEvent(QShowEvent *event)
{
    // The title is the window's: follow its changes.
    window()->installEventFilter(this);
    QWidget::showEvent(event);
}

void QVWindowTitlebarView::setTitleInsets(int left, int right)
{
    // Equal insets change nothing and skip the repaint.
    if (left == m_leftInset && right == m_rightInset)
        return;
    m_leftInset = left;
    m_rightInset = right;
    update();
}

QRect QVWindowTitlebarView::titleRect() const
{
    // With insets 100 and 80, a 600-wide view leaves a 420-wide title area starting at x 100.
    return rect().adjusted(m_leftInset, 0, -m_rightInset, 0);
}

void QVWindowTitlebarView::setNowPlaying(const QString &text, const QString &time)
{
    // Identical text and time skip the repaint.
    if (text == m_nowPlaying && time == m_time)
        return;
    m_nowPlaying = text;
    m_time = time;
    update();
}

namespace {

// The gap between the now-playing text and its time.
constexpr int kTimeGap = 10;

std::optional<QFont> timeFont()
{
    // The font may not be available. Callers check the optional and fall back: unelided text here,
    // or no time drawn in paintEvent.
    return HVFont::makeFont(QStringLiteral("HelveticaNeue"), 13);
}

} // namespace

QString QVWindowTitlebarView::shownNowPlayingText() const
{
    const auto font = HVFont::makeFont(QStringLiteral("HelveticaNeue"), 15);
    const auto small = timeFont();
    // Without either font, or with nothing playing, the text is returned as it is.
    if (!font || !small || m_nowPlaying.isEmpty())
        return m_nowPlaying;
    // The time and its 10-point gap are reserved first. In a 420-wide area, a 60-wide time leaves
    // 350 for the text.
    const int timeWidth
        = m_time.isEmpty() ? 0 : QFontMetrics(*small).horizontalAdvance(m_time) + kTimeGap;
    // Whole characters only: elision drops them from the end and adds an ellipsis.
    return QFontMetrics(*font).elidedText(m_nowPlaying, Qt::ElideRight,
                                          std::max(0, titleRect().width() - timeWidth));
}

QString QVWindowTitlebarView::shownWindowTitle() const
{
    const QString title = window()->windowTitle();
    const auto font = HVFont::makeFont(QStringLiteral("HelveticaNeue"), 15);
    if (!font)
        return title;
    // std::max keeps the width at 0 when the insets exceed the view's width.
    return QFontMetrics(*font).elidedText(title, Qt::ElideRight, std::max(0, titleRect().width()));
}

void QVWindowTitlebarView::paintEvent(QPaintEvent *)
{
    const QColor color = TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR"));
    const auto font = HVFont::makeFont(QStringLiteral("HelveticaNeue"), 15);
    // Without a theme text colour or the font, nothing is drawn at all.
    if (!color.isValid() || !font)
        return;
    QPainter painter(this);
    painter.setFont(*font);
    painter.setPen(color);
    const QRect space = titleRect();
    // Insets that meet or cross leave no space, so nothing is drawn.
    if (space.width() <= 0)
        return;
    painter.setClipRect(space);
    if (m_nowPlaying.isEmpty()) {
        // One line, elided: a title wrapped onto a second line would be cut by the row.
        painter.drawText(QRectF(space), Qt::AlignCenter, shownWindowTitle());
        return;
    }
    // "Title — Artist" and its time, centred together as one line.
    const auto small = timeFont();
    const QString text = shownNowPlayingText();
    const QFontMetrics metrics(*font);
    const int textWidth = metrics.horizontalAdvance(text);
    const int timeWidth
        = small && !m_time.isEmpty() ? QFontMetrics(*small).horizontalAdvance(m_time) : 0;
    // The gap is counted only when a time will be drawn.
    const int total = textWidth + (timeWidth > 0 ? kTimeGap + timeWidth : 0);
    // Suppose the text is 350 wide, the gap 10 and the time 60, for a total of 420, in a 500-wide
    // space at x 100. The pair then starts at 140. When the total exceeds the space, it starts at
    // the left edge.
    const int x = space.x() + std::max(0, (space.width() - total) / 2);
    painter.drawText(QRect(x, space.y(), textWidth + 1, space.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    if (timeWidth > 0) {
        QColor sub = TBThemeFile::colorNamed(QStringLiteral("WINDOW_SUBTEXT_TEXTCOLOR"));
        // Without a subtext colour, the time uses the title's colour.
        painter.setPen(sub.isValid() ? sub : color);
        painter.setFont(*small);
        painter.drawText(QRect(x + textWidth + kTimeGap, space.y(), timeWidth + 1, space.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_time);
    }
}
