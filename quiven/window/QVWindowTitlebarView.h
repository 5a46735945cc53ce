#pragma once

#include <QWidget>

#include <cstdint>

// The main window's own title: the window title centred in the theme's text colour. It
// redraws when the theme changes; the application controller also redraws it when the
// window becomes or stops being active.
class QVWindowTitlebarView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVWindowTitlebarView)

public:
    explicit QVWindowTitlebarView(QWidget *parent = nullptr);
    ~QVWindowTitlebarView() override;

    // Starts following theme changes. Called once while the toolbar is set up.
    void load();

    // The title is centred in the space between these insets (the menubar's buttons on the
    // left, the window buttons on the right).
    void setTitleInsets(int left, int right);
    [[nodiscard]] QRect titleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::uint64_t m_themeObserver = 0;
    int m_leftInset = 0;
    int m_rightInset = 0;
};
