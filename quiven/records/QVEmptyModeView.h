#pragma once

#include <hollin/PFBackgroundColorView.h>

// What a view mode shows while it has no content view of its own: the window's background
// colour from the theme, following theme changes.
class QVEmptyModeView final : public PFBackgroundColorView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVEmptyModeView)

public:
    explicit QVEmptyModeView(QWidget *parent = nullptr);

    void applyThemeColors();
};
