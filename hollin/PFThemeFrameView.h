#pragma once

#include "PFBackgroundColorView.h"

#include <QPointer>
#include <QRectF>

#include <QAbstractButton>

class LCImageView;
class QVariantAnimation;

// The numbers of the themed strip, in the y-up sense of the window (y from its bottom).
namespace hollin::themeframe {

inline constexpr double kBaseHeight = 22;
// The widgets picture's alpha at rest, and where the overlay's gradient turns opaque black.
inline constexpr double kPictureAlpha = 0.62;
inline constexpr double kFadeSeconds = 0.2356;
// The third stop of the overlay's gradient, our own choice: at the strip's bottom
// edge the black has faded out entirely, so the strip ends softly on whatever lies beneath.
inline constexpr double kGradientStops[3] = { 0.2356, 0.62, 1.0 };

[[nodiscard]] double stripHeight(double additionalTitleBarHeight);
// The strip along the top of a superview of that size.
[[nodiscard]] QRectF stripFrame(const QSizeF &superview, double additionalTitleBarHeight);
// R(strip height × φ⁴): how far the hover area reaches below the strip when not set.
[[nodiscard]] double defaultAdditionalTrackY(double stripHeight);
// The hover area: the strip, lowered and made taller by trackY.
[[nodiscard]] QRectF overlayFrame(const QRectF &stripFrame, double trackY);
// The widgets picture's origin: 8 in from the left, 5 below the top.
[[nodiscard]] QPointF widgetsPictureOrigin(double windowHeight, double pictureHeight);
[[nodiscard]] double opaqueHeight(double titlebarOverlayHeight);
// The close button's y in the overlay's bounds: centred in the gradient's opaque part.
[[nodiscard]] double closeButtonY(double overlayBoundsTop, double opaqueHeight,
                                  double buttonHeight);

} // namespace hollin::themeframe

namespace hollin {
// A widget's alpha (1 unless set): an opacity effect, so the whole widget and its children
// fade together.
[[nodiscard]] double alphaValue(const QWidget *widget);
void setAlphaValue(QWidget *widget, double alpha);
} // namespace hollin

// The dark strip that fades in over the themed strip while the pointer is in the title area;
// it draws a gradient along its top when titlebarOverlay is set, and nothing otherwise. The
// pointer passes through it to whatever lies beneath.
class PFOverlayHoverView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PFOverlayHoverView)

public:
    explicit PFOverlayHoverView(QWidget *parent = nullptr);
    ~PFOverlayHoverView() override;

    [[nodiscard]] bool titlebarOverlay() const { return m_titlebarOverlay; }
    void setTitlebarOverlay(bool overlay);
    [[nodiscard]] double titlebarOverlayHeight() const { return m_titlebarOverlayHeight; }
    void setTitlebarOverlayHeight(double height);
    [[nodiscard]] double opaqueHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_titlebarOverlay = false;
    double m_titlebarOverlayHeight = 0;
};

// A themed title strip across the top of a frameless window: its background colour, a dimmed
// picture of the window buttons at its top-left corner, and, while the pointer is in the
// title area, a dark overlay with a working close button instead of the picture. Dragging the
// strip moves the window. Make it, set its properties, then give it the window (its "frame
// view") as parent: it sizes and sets itself up there.
class PFThemeFrameView : public PFBackgroundColorView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PFThemeFrameView)

public:
    PFThemeFrameView();
    ~PFThemeFrameView() override;

    [[nodiscard]] QWidget *themeFrameView() const { return parentWidget(); }

    [[nodiscard]] bool customWindowWidgets() const { return m_customWindowWidgets; }
    void setCustomWindowWidgets(bool on) { m_customWindowWidgets = on; }
    [[nodiscard]] bool titlebarOverlay() const { return m_titlebarOverlay; }
    void setTitlebarOverlay(bool on) { m_titlebarOverlay = on; }
    [[nodiscard]] PFOverlayHoverView *overlayHoverView() const { return m_overlayHoverView; }
    void setOverlayHoverView(PFOverlayHoverView *view) { m_overlayHoverView = view; }
    [[nodiscard]] double additionalTitleBarHeight() const { return m_additionalTitleBarHeight; }
    void setAdditionalTitleBarHeight(double height) { m_additionalTitleBarHeight = height; }
    [[nodiscard]] double additionalTrackY() const { return m_additionalTrackY; }
    void setAdditionalTrackY(double y) { m_additionalTrackY = y; }
    [[nodiscard]] double titlebarOverlayHeight() const { return m_titlebarOverlayHeight; }
    void setTitlebarOverlayHeight(double height) { m_titlebarOverlayHeight = height; }

    [[nodiscard]] LCImageView *minimalWidgetsView() const { return m_minimalWidgetsView; }
    [[nodiscard]] QAbstractButton *closeButton() const { return m_closeButton; }

    // Sizes the strip for its new superview; sets it up in its window.
    void viewWillMoveToSuperview(QWidget *superview);
    void viewDidMoveToWindow();
    void setUpTitleBarOverlayHover();

    // The pointer entered or left the hover area.
    void mouseEntered();
    void mouseExited();
    // Swaps the picture for the overlay (in) or back, over 0.2356 s.
    void fadeIn(bool in);
    [[nodiscard]] bool mouseDownCanMoveWindow() const { return true; }

    // Whether a window shows a title bar of its own (a frameless one does not).
    [[nodiscard]] static bool hasTitleBar(const QWidget *window);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void trackPointer(const QPoint &windowPos);
    void watchWindow();

    LCImageView *m_minimalWidgetsView = nullptr;
    QPointer<QAbstractButton> m_closeButton;
    bool m_customWindowWidgets = true;
    bool m_titlebarOverlay = false;
    QPointer<PFOverlayHoverView> m_overlayHoverView;
    double m_additionalTitleBarHeight = 0;
    double m_additionalTrackY = 0;
    double m_titlebarOverlayHeight = 0;

    QPointer<QObject> m_watchedWindow;
    bool m_pointerInside = false;
    QPointer<QVariantAnimation> m_fade;
    // Following the pointer ourselves when the window manager takes no move.
    bool m_dragging = false;
    QPoint m_dragOffset;
};
