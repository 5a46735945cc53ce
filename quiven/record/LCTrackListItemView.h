#pragma once

#include <dorren/QVTrackTextLayer.h>

#include <QColor>
#include <QWidget>

#include <memory>

class ITLibMediaItem;

// One row of an opened record's track list: the number and the wrapped title, rendered once
// into the row's text layer by update() and centred in the row. The playing row is lit over
// its whole height in the text layer's highlight colour; other rows draw nothing behind the
// text, so the sleeve shows through. The owner sets the fields and the width, then calls
// update(); painting only copies the rendered picture.
class LCTrackListItemView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCTrackListItemView)

public:
    explicit LCTrackListItemView(const QRect &frame = {}, QWidget *parent = nullptr);
    ~LCTrackListItemView() override;

    // Renders the row from the fields (and is no repaint request: see QWidget::update).
    void update();

    [[nodiscard]] bool nowPlaying() const { return m_nowPlaying; }
    void setNowPlaying(bool nowPlaying) { m_nowPlaying = nowPlaying; }
    [[nodiscard]] quint64 trackNumber() const { return m_trackNumber; }
    void setTrackNumber(quint64 number) { m_trackNumber = number; }
    [[nodiscard]] const std::shared_ptr<const ITLibMediaItem> &track() const { return m_track; }
    void setTrack(std::shared_ptr<const ITLibMediaItem> track) { m_track = std::move(track); }
    [[nodiscard]] QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color) { m_textColor = color; }
    [[nodiscard]] QColor bgColor() const { return m_bgColor; }
    void setBgColor(const QColor &color) { m_bgColor = color; }
    [[nodiscard]] double numberWidth() const { return m_numberWidth; }
    void setNumberWidth(double width) { m_numberWidth = width; }
    [[nodiscard]] double offsetH() const { return m_offsetH; }
    void setOffsetH(double offset) { m_offsetH = offset; }
    // Null until the first update().
    [[nodiscard]] QVTrackTextLayer *trackText() const { return m_trackText.get(); }

    // How many times the row was rendered: a row is rendered when it is set up, never while
    // it is only scrolled or painted.
    [[nodiscard]] int renderCount() const { return m_renderCount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_nowPlaying = false;
    quint64 m_trackNumber = 0;
    std::shared_ptr<const ITLibMediaItem> m_track;
    QColor m_textColor;
    QColor m_bgColor;
    double m_numberWidth = 0;
    double m_offsetH = 0;
    std::unique_ptr<QVTrackTextLayer> m_trackText;
    int m_renderCount = 0;
};
