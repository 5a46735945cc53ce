#pragma once

#include "varnel/HVColor.h"
#include "varnel/HVFont.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

#include "HVTextLine.h"

// The shared track-list font, "HelveticaNeue" at 18.6 points, made on first use.
[[nodiscard]] std::shared_ptr<HVFont> tracklistFont();

// One track-list row as a picture: the number and the word-wrapped title rendered once into
// an image (the layer's contents), so scrolling never lays text out again. The owner sets
// the frame width, the fields, then calls load(); load() sets the frame height.
class QVTrackTextLayer final
{
public:
    QVTrackTextLayer();

    void load();
    // The frame height plus 1.618 line heights, rounded: the height the table gives the row.
    [[nodiscard]] double rowHeight() const;
    // A richer, brighter version of the background for a selected or playing row.
    [[nodiscard]] QColor selected_nowPlayingColor();

    [[nodiscard]] bool nowPlaying() const { return m_nowPlaying; }
    void setNowPlaying(bool v) { m_nowPlaying = v; }
    [[nodiscard]] bool selected() const { return m_selected; }
    void setSelected(bool v) { m_selected = v; }
    [[nodiscard]] const std::shared_ptr<HVColor> &bgColor() const { return m_bgColor; }
    void setBgColor(std::shared_ptr<HVColor> c) { m_bgColor = std::move(c); }
    [[nodiscard]] const std::shared_ptr<HVColor> &textColor() const { return m_textColor; }
    void setTextColor(std::shared_ptr<HVColor> c) { m_textColor = std::move(c); }
    [[nodiscard]] QString trackTitle() const { return m_trackTitle; }
    void setTrackTitle(const QString &t) { m_trackTitle = t; }
    [[nodiscard]] const std::shared_ptr<HVFont> &font() const { return m_font; }
    void setFont(std::shared_ptr<HVFont> f) { m_font = std::move(f); }
    [[nodiscard]] double numberWidth() const { return m_numberWidth; }
    void setNumberWidth(double v) { m_numberWidth = v; }
    [[nodiscard]] double extraRowHeight() const { return m_extraRowHeight; }
    void setExtraRowHeight(double v) { m_extraRowHeight = v; }
    [[nodiscard]] quint64 trackNumber() const { return m_trackNumber; }
    void setTrackNumber(quint64 v) { m_trackNumber = v; }

    // The layer's geometry and picture, painted by the owning view.
    [[nodiscard]] QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &f) { m_frame = f; }
    [[nodiscard]] const QImage &contents() const { return m_contents; }
    [[nodiscard]] bool isHidden() const { return m_hidden; }
    void setHidden(bool h) { m_hidden = h; }

    // Where load() put the title lines and the number, in image coordinates (y down).
    struct Placement
    {
        double lineLeft = 0;
        double lineWidth = 0;
        double numberX = 0;
        double numberWidth = 0;
        double smallGap = 0;     // a
        double numberMargin = 0; // m
    };
    [[nodiscard]] const Placement &placement() const { return m_placement; }
    [[nodiscard]] const std::vector<HVTextLine> &lines() const { return m_lines; }

private:
    bool m_nowPlaying = false;
    bool m_selected = false;
    std::shared_ptr<HVColor> m_bgColor = std::make_shared<HVColor>();
    std::shared_ptr<HVColor> m_textColor = std::make_shared<HVColor>();
    QString m_trackTitle;
    std::shared_ptr<HVFont> m_font;
    double m_numberWidth = 0;
    double m_extraRowHeight = 0;
    quint64 m_trackNumber = 0;

    QRectF m_frame;
    QImage m_contents;
    bool m_hidden = false;
    Placement m_placement;
    std::vector<HVTextLine> m_lines;
};
