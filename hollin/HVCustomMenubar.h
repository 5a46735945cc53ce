#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class LCImageView;
class PFBackgroundColorView;
class PFLabel;
class QKeyEvent;

// The numbers of the menubar's layout, in the y-up sense of its screen (y from the screen's
// bottom edge).
namespace hollin::menubar {

inline constexpr double kBarHeight = 22;
// The gap between views (and after the name) in spacing mode 0.
inline constexpr double kSpacing = 17;
// Right-aligned views stack leftwards from this far inside the right edge...
inline constexpr double kRightInset = 20;
// ...with this gap between them.
inline constexpr double kRightGap = 12;
// Where the application's name and the logo sit.
inline constexpr double kLabelX = 55;
inline constexpr double kLogoX = 20;

// The bar across the top of a screen: as wide as the screen (or as customScreenSize when that
// is not all zero), 22 high plus the shadow image's height when the shadow is on.
[[nodiscard]] QRectF barFrame(const QRectF &screen, const QRectF &customScreenSize, bool shadow,
                              double shadowHeight);
// The window of the added views, for the bar's frame: it starts after the name label (and a
// gap in spacing mode 0), above the shadow, half the bar wide for theme 0.
[[nodiscard]] QRectF viewsFrame(const QRectF &barFrame, double labelMaxX, int spacingMode,
                                int theme, bool shadow, double shadowHeight);
// The x of the next left-aligned view: 0 for the first, else after the last one's right edge.
[[nodiscard]] double nextLeftX(std::optional<double> lastMaxX, int spacingMode);
// The x of a right-aligned view of that width in a views window whose content ends at
// rightEdge; rightAlignOffset carries the width used so far and grows by the view and a gap.
[[nodiscard]] double rightAlignedX(double rightEdge, double viewWidth, double &rightAlignOffset);
// The name label's y and the logo's y for a bar of that height.
[[nodiscard]] double appMenuLabelY(double barHeight);
[[nodiscard]] double appleImageY(double barHeight, double imageHeight);

} // namespace hollin::menubar

// A menubar of the application's own: optionally a logo and the application's name in bold
// white on black, optionally a black strip with a shadow under it, and, in a views window
// laid over it, a row of the application's views (menu buttons and the like). Its "screen"
// is its parent widget (a row of the main window's title bar), whose width customScreenSize
// replaces when set; without a parent it is the primary screen. Its views answer keyboard
// shortcuts through performKeyEquivalent(), which the application object calls before a
// Ctrl key goes anywhere else.
class HVCustomMenubar : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HVCustomMenubar)

public:
    // The shared instance; one is made (with no screen) when there is none.
    [[nodiscard]] static HVCustomMenubar *sharedCustomMenubar();
    // The shared instance if there is one, without making one.
    [[nodiscard]] static HVCustomMenubar *existingCustomMenubar();

    // Becomes the shared instance.
    explicit HVCustomMenubar(QWidget *screen = nullptr);
    HVCustomMenubar(int theme, int spacingMode, QWidget *screen = nullptr);
    ~HVCustomMenubar() override;

    // Builds the bar: the shadow strip, the name label, the logo and the views window.
    void load();
    void awakeFromNib() { }

    // 0: clear, views window half the screen wide; 1: logo and name shown, full-width views
    // window; other values: neither, full-width views window.
    [[nodiscard]] int menubarTheme() const { return m_menubarTheme; }
    void setMenubarTheme(int theme);
    // 0: 17-point gaps between views and after the name; other values: none.
    [[nodiscard]] int menubarSpacingMode() const { return m_menubarSpacingMode; }
    void setMenubarSpacingMode(int mode) { m_menubarSpacingMode = mode; }
    [[nodiscard]] bool menubarShadow() const { return m_menubarShadow; }
    void setMenubarShadow(bool shadow) { m_menubarShadow = shadow; }
    [[nodiscard]] QRectF customScreenSize() const { return m_customScreenSize; }
    void setCustomScreenSize(const QRectF &size) { m_customScreenSize = size; }
    [[nodiscard]] QList<QWidget *> menubarViews() const;

    // Places the bar on its screen and answers its frame (y-up, in the screen); with a
    // custom screen size it also lays out the views window and its views.
    QRectF setFrame();
    void menubarViewsSetFrame(const QRectF &frame);
    // Moves every view that reaches beyond the views window's width to the right-aligned
    // stack (rightAlignOffset keeps growing across calls).
    void updateMenubarViewsToCustom();
    // alignment 1: right; anything else: left.
    void addMenubarView(QWidget *view, int alignment = 0);
    void orderFront();

    // Visits the views in the order added; the first menu button whose menu takes the key
    // ends the search. The validation hook runs first, as a menu validates its items.
    bool performKeyEquivalent(QKeyEvent *event);
    void setMenuValidation(std::function<void()> validation)
    {
        m_menuValidation = std::move(validation);
    }

    [[nodiscard]] bool canBecomeKeyWindow() const { return true; }
    [[nodiscard]] bool canBecomeMainWindow() const { return true; }

    // Whether menu buttons added from now on draw for a dark bar (the desktop's dark
    // appearance; the application says what dark means).
    void setDarkAppearance(std::function<bool()> isDark) { m_isDark = std::move(isDark); }

    [[nodiscard]] double rightAlignOffset() const { return m_rightAlignOffset; }
    [[nodiscard]] PFLabel *appMenuLabel() const { return m_appMenuLabel; }
    [[nodiscard]] LCImageView *appleImageView() const { return m_appleImageView; }
    [[nodiscard]] QWidget *menubarViewsWindow() const { return m_menubarViewsWindow; }
    [[nodiscard]] PFBackgroundColorView *shadowStrip() const { return m_shadowStrip; }

    // The shadow image, read once from the application's "menuShadowGradient.png"; a test or
    // an application may set its own.
    [[nodiscard]] static QImage shadowImage();
    static void setShadowImage(const QImage &image);
    [[nodiscard]] static double shadowImageHeight();

    // The frame of the bar's screen (y-up; its origin is 0).
    [[nodiscard]] QRectF screenFrame() const;

private:
    [[nodiscard]] double shadowHeight() const;
    // Places a child of the screen from a y-up frame.
    void placeOnScreen(QWidget *widget, const QRectF &upward) const;
    void placeInViewsWindow(QWidget *view, double x) const;
    void moveToRightStack(QWidget *view);

    LCImageView *m_appleImageView = nullptr;
    PFLabel *m_appMenuLabel = nullptr;
    QPointer<QWidget> m_menubarViewsWindow;
    double m_rightAlignOffset = 0;
    bool m_menubarShadow = false;
    int m_menubarTheme = 0;
    int m_menubarSpacingMode = 0;
    QList<QPointer<QWidget>> m_menubarViews;
    QRectF m_customScreenSize;
    PFBackgroundColorView *m_shadowStrip = nullptr;
    LCImageView *m_shadowImageView = nullptr;
    std::function<void()> m_menuValidation;
    std::function<bool()> m_isDark;
};
