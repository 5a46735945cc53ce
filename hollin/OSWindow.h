#pragma once

#include <QWidget>

#include <utility>

// A frameless top-level window of the toolkit with a set-up hook for subclasses. Key and main
// have their nearest Qt meaning: a key window takes keyboard focus when activated; "main"
// has no Qt counterpart and is only answered. Every other Qt window can already be active,
// frameless or not, so nothing needs to widen that.
class OSWindow : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OSWindow)

public:
    explicit OSWindow(QWidget *parent = nullptr,
                      Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint);
    ~OSWindow() override;

    // Makes a window of class W and runs its set-up hook (a constructor cannot reach the
    // subclass's override).
    template<typename W, typename... Args> [[nodiscard]] static W *create(Args &&...args)
    {
        auto *window = new W(std::forward<Args>(args)...);
        static_cast<OSWindow *>(window)->_setup();
        return window;
    }
    // Runs the set-up hook for a window made some other way.
    void awakeFromNib() { _setup(); }

    [[nodiscard]] virtual bool canBecomeKeyWindow() const { return true; }
    [[nodiscard]] virtual bool canBecomeMainWindow() const { return true; }

protected:
    // Empty here; subclasses fill it.
    virtual void _setup() { }
};

// A floating panel that never becomes key: it shows without taking the keyboard from the
// window beneath, which keeps typing and shortcuts. Escape closes the front panel (the
// application object routes it here, as the panel never has the keyboard).
class HVOSPanel : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HVOSPanel)

public:
    explicit HVOSPanel(QWidget *parent = nullptr);
    ~HVOSPanel() override;

    template<typename P, typename... Args> [[nodiscard]] static P *create(Args &&...args)
    {
        auto *panel = new P(std::forward<Args>(args)...);
        static_cast<HVOSPanel *>(panel)->_setup();
        return panel;
    }
    void awakeFromNib() { _setup(); }

    [[nodiscard]] virtual bool canBecomeKeyWindow() const { return false; }
    [[nodiscard]] virtual bool canBecomeMainWindow() const { return true; }

    // The panel shown last that is still visible; none when no panel is on screen.
    [[nodiscard]] static HVOSPanel *frontPanel();
    // Closes the front panel; false when there is none.
    static bool closeFrontPanel();

protected:
    virtual void _setup() { }
    void showEvent(QShowEvent *event) override;
};
