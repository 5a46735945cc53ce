#pragma once

#include <QAbstractButton>

// One of the frameless main window's own window buttons, drawn in the title bar: a thin glyph
// in the theme's text colour (quieter while the window is inactive) over a soft round
// highlight while the pointer is on it.
class QVWindowButton final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVWindowButton)

public:
    enum class Kind { Minimize, Zoom, Close };

    static constexpr int kSide = 28;

    explicit QVWindowButton(Kind kind, QWidget *parent = nullptr);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QSize sizeHint() const override { return { kSide, kSide }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Kind m_kind;
    bool m_hover = false;
};
