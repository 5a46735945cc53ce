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

    // What plays, shown in the title's place: "Title — Artist" (elided to fit) with the time
    // ("0:42 / 3:15") beside it. Empty text shows the window's title again.
    void setNowPlaying(const QString &text, const QString &time);
    [[nodiscard]] const QString &nowPlayingText() const { return m_nowPlaying; }
    [[nodiscard]] const QString &nowPlayingTime() const { return m_time; }
    // The now-playing text as drawn in the present width (elided when it does not fit).
    [[nodiscard]] QString shownNowPlayingText() const;
    // The window's title as drawn with nothing playing: one line, elided when it does not fit.
    [[nodiscard]] QString shownWindowTitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::uint64_t m_themeObserver = 0;
    int m_leftInset = 0;
    int m_rightInset = 0;
    QString m_nowPlaying;
    QString m_time;
};
