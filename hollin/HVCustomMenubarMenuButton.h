#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QRectF>

class QAction;
class QKeyEvent;

class QPainter;

// The drawing and tracking of a menubar menu button: a 35-point image area, a line, then
// the title. Rectangles are in the button's own (y-down) coordinates.
class HVCustomMenubarMenuButtonCell {
public:
    // Width of the image area left of the line; the title starts there.
    static constexpr double kImageAreaWidth = 35;
    static constexpr double kHeight = 22;
    // How long a shortcut keeps the button lit, in seconds.
    static constexpr double kFlashSeconds = 0.24;
    // The glow around an "on" image or title.
    static constexpr double kGlowBlurRadius = 13.64;

    // title width + 19 + 35 when the title has a width, else 37.
    [[nodiscard]] static double buttonWidth(double titleWidth);
    // The image centred in the image area, at its own size.
    [[nodiscard]] static QRectF imageRect(const QRectF &frame, const QSizeF &imageSize);
    [[nodiscard]] static QRectF titleRect(const QRectF &frame, double titleHeight);
    // Where the menu opens: at the cell's left edge, 5 points below it.
    [[nodiscard]] static QPointF menuPoint(const QRectF &cellFrame);

    // The two lines (the frame's left edge and x 35), white when highlighted, else grey 0.14.
    static void drawBezel(QPainter &painter, const QRectF &frame, bool highlighted);
    // The selection fill behind a highlighted button.
    static void drawInteriorBackground(QPainter &painter, const QRectF &frame, bool highlighted);
    // An image with a soft glow of colour around its shape (the "on" look).
    [[nodiscard]] static QImage glowImage(const QImage &image, const QColor &color,
                                          double blurRadius = kGlowBlurRadius);
    // The selection colour ("on" images and titles, the highlight fill).
    [[nodiscard]] static QColor selectionColor();
};

// A button of the menubar that opens its drop-down menu on a press and answers the menu's
// shortcuts, lighting up for a moment when one is used.
class HVCustomMenubarMenuButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HVCustomMenubarMenuButton)

public:
    explicit HVCustomMenubarMenuButton(QWidget *parent = nullptr);
    ~HVCustomMenubarMenuButton() override;

    [[nodiscard]] QMenu *menu() const { return m_menu; }
    void setMenu(QMenu *menu) { m_menu = menu; }

    [[nodiscard]] QImage image() const { return m_image; }
    void setImage(const QImage &image);

    [[nodiscard]] bool toggleButton() const { return m_toggleButton; }
    void setToggleButton(bool toggle) { m_toggleButton = toggle; }
    [[nodiscard]] bool darkMode() const { return m_darkMode; }
    void setDarkMode(bool dark);
    // Made on first need from the image: white, and tinted in the selection colour.
    [[nodiscard]] QImage invertedImage();
    void setInvertedImage(const QImage &image) { m_invertedImage = image; }
    [[nodiscard]] QImage onImage();
    void setOnImage(const QImage &image) { m_onImage = image; }
    // The title's colour when nothing recolours it.
    [[nodiscard]] QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor &color);

    // Keeps the origin; the title's width + 54 wide (37 without a title), 22 high.
    void sizeToFit();
    [[nodiscard]] QSize sizeHint() const override;

    // The menu's enabled item for this key, searched through its submenus; none if none.
    [[nodiscard]] static QAction *actionForKeyEquivalent(const QMenu *menu, const QKeyEvent *event);
    // Performs the menu's item for the key and flashes the button; false when the menu has
    // no enabled item for it.
    bool menuKeyEquivalent(QKeyEvent *event);

    // Lit: pressed, its menu open, or flashing after a shortcut.
    [[nodiscard]] bool isHighlighted() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void drawImage(QPainter &painter, const QRectF &frame, bool highlighted, bool on);
    void drawTitle(QPainter &painter, const QRectF &frame, bool highlighted, bool on);

    QPointer<QMenu> m_menu;
    QImage m_image;
    bool m_toggleButton = false;
    bool m_darkMode = false;
    QImage m_invertedImage;
    QImage m_onImage;
    QColor m_titleColor = Qt::black;
    bool m_flashing = false;
    bool m_menuOpen = false;
};
