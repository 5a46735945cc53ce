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

void QVWindowTitlebarView::paintEvent(QPaintEvent *)
{
    const QColor color = TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR"));
    const auto font = HVFont::makeFont(QStringLiteral("HelveticaNeue"), 15);
    if (!color.isValid() || !font)
        return;
    QPainter painter(this);
    painter.setFont(*font);
    painter.setPen(color);
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextWordWrap, window()->windowTitle());
}
