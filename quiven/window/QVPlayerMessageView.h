#pragma once

#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

// A small message about the player at the foot of the window's content: "Connecting to MPD…",
// why nothing sounds, a lost connection. It never blocks the window; its buttons (none, or
// Reconnect and Quit) answer through buttonClicked. It keeps itself centred at the bottom of
// its parent as the parent resizes.
class QVPlayerMessageView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVPlayerMessageView)

public:
    explicit QVPlayerMessageView(QWidget *parent);

    // Shows the text with the given buttons (replacing what was shown) and raises itself.
    void showMessage(const QString &text, const QStringList &buttons = {});
    [[nodiscard]] QString text() const;
    [[nodiscard]] QStringList buttonTexts() const;
    [[nodiscard]] QPushButton *button(const QString &text) const;
    // Colours from the current theme; again after a theme change.
    void updateColors();

Q_SIGNALS:
    void buttonClicked(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QLabel *m_label = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QColor m_background;
};
