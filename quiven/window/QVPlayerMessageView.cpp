#include "QVPlayerMessageView.h"

#include "theme/TBThemeFile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// Clear of the window's edges, and narrow enough to read at a glance.
constexpr int kMargin = 16;
constexpr int kMaxWidth = 560;
// An open record shows its year on a badge in the bottom 28 points of the window (its font is
// 26 points, whatever the window's size): the message keeps above it, so neither hides the
// other.
constexpr int kBottomMargin = 28 + 12;

} // namespace

QVPlayerMessageView::QVPlayerMessageView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("playerMessage"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 8, 10, 8);
    layout->setSpacing(10);
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText); // MPD's words are shown as they are, never as markup
    layout->addWidget(m_label, 1);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(6);
    layout->addLayout(m_buttons);
    parent->installEventFilter(this);
    updateColors();
    hide();
}

void QVPlayerMessageView::showMessage(const QString &text, const QStringList &buttons)
{
    m_label->setText(text);
    setAccessibleName(text);
    while (QLayoutItem *item = m_buttons->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &title : buttons) {
        auto *button = new QPushButton(title, this);
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QPushButton::clicked, this,
                [this, title] { Q_EMIT buttonClicked(title); });
        m_buttons->addWidget(button);
    }
    place();
    show();
    raise();
}

QString QVPlayerMessageView::text() const
{
    return m_label->text();
}

QStringList QVPlayerMessageView::buttonTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_buttons->count(); ++i) {
        if (auto *b = qobject_cast<QPushButton *>(m_buttons->itemAt(i)->widget()))
            texts << b->text();
    }
    return texts;
}

QPushButton *QVPlayerMessageView::button(const QString &text) const
{
    for (int i = 0; i < m_buttons->count(); ++i) {
        if (auto *b = qobject_cast<QPushButton *>(m_buttons->itemAt(i)->widget());
            b && b->text() == text)
            return b;
    }
    return nullptr;
}

void QVPlayerMessageView::updateColors()
{
    // The window's text colour as the ground and its background as the text: a dark note on
    // the white theme and a light one on the black, either way set apart from the records.
    const QColor ink = TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR"));
    const QColor paper = TBThemeFile::colorNamed(QStringLiteral("WINDOW_BACKGROUNDCOLOR"));
    m_background = ink.isValid() ? ink : QColor(40, 40, 40);
    m_background.setAlphaF(0.9f);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, paper.isValid() ? paper : QColor(Qt::white));
    m_label->setPalette(palette);
    update();
}

bool QVPlayerMessageView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void QVPlayerMessageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void QVPlayerMessageView::place()
{
    const QWidget *parent = parentWidget();
    if (!parent)
        return;
    const int width = qMin(kMaxWidth, parent->width() - 2 * kMargin);
    if (width <= 0)
        return;
    const int height = qMax(
        36, heightForWidth(width) > 0 ? heightForWidth(width) : layout()->minimumSize().height());
    setGeometry((parent->width() - width) / 2, parent->height() - height - kBottomMargin, width,
                height);
}
