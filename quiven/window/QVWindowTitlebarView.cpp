#include "QVWindowTitlebarView.h"

#include "theme/TBThemeFile.h"

#include "platform/NotificationCenter.h"
#include "varnel/HVFont.h"

#include <QEvent>
#include <QPainter>

QVWindowTitlebarView::QVWindowTitlebarView(QWidget *parent)
    : QWidget(parent)
{
}

QVWindowTitlebarView::~QVWindowTitlebarView()
{
    if (m_themeObserver)
        platform::NotificationCenter::defaultCenter().removeObserver(m_themeObserver);
}

void QVWindowTitlebarView::load()
{
    if (m_themeObserver)
        return;
    m_themeObserver = platform::NotificationCenter::defaultCenter().addObserver(
        QVThemeChanged_NotificationNameK, nullptr, this,
        [this](const platform::Notification &) { update(); });
}

bool QVWindowTitlebarView::eventFilter(QObject *watched, QEvent *event)
{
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
    if (left == m_leftInset && right == m_rightInset)
        return;
    m_leftInset = left;
    m_rightInset = right;
    update();
}

QRect QVWindowTitlebarView::titleRect() const
{
    return rect().adjusted(m_leftInset, 0, -m_rightInset, 0);
}

void QVWindowTitlebarView::paintEvent(QPaintEvent *)
{
    const QColor color = TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR"));
    const auto font = HVFont::makeFont(QStringLiteral("HelveticaNeue"), 15);
    if (!color.isValid() || !font)
        return;
    QPainter painter(this);
    painter.setFont(*font);
    painter.setPen(color);
    const QRect space = titleRect();
    if (space.width() <= 0)
        return;
    painter.setClipRect(space);
    painter.drawText(QRectF(space), Qt::AlignCenter | Qt::TextWordWrap, window()->windowTitle());
}
