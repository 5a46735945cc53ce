#pragma once

#include <hollin/OSWindow.h>

class PFThemeFrameView;

namespace quiven {

// The height of the themed strip the program's panels wear.
inline constexpr int kThemeStripHeight = 22;

// Puts the themed strip along the top of a frameless panel: coloured from the theme (and
// recoloured when it changes), with the dimmed window buttons and, on hover, the dark overlay
// with a close button. Contents belong below kThemeStripHeight.
PFThemeFrameView *wearThemeStrip(QWidget *panel);

} // namespace quiven

// A floating panel of the program: the theme's window colour behind its contents and the
// themed strip along its top. It never takes the keyboard; Escape closes it.
class QVThemedPanel : public HVOSPanel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVThemedPanel)

public:
    explicit QVThemedPanel(QWidget *parent = nullptr);
    ~QVThemedPanel() override;

    [[nodiscard]] PFThemeFrameView *themeStrip() const { return m_strip; }
    // Centres the panel on the primary screen's available area.
    void centreOnScreen();

protected:
    void _setup() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyThemePalette();

    PFThemeFrameView *m_strip = nullptr;
};
