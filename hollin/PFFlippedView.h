#pragma once

#include "PFBackgroundColorView.h"

// A flipped, opaque background view: y grows downwards, as in every Qt widget, and the
// background is filled by copy.
class PFFlippedView : public PFBackgroundColorView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PFFlippedView)

public:
    explicit PFFlippedView(QWidget *parent = nullptr);
    ~PFFlippedView() override;

    [[nodiscard]] bool isOpaque() const override;
    [[nodiscard]] bool isFlipped() const override;
};
