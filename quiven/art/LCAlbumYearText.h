#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

// The large release-year badge of an opened record: the year in white on a black box that is
// set a little in from the top and left, against the right edge of its parent at the bottom.
class LCAlbumYearText final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCAlbumYearText)

public:
    // The text attributes the year is set with.
    struct FontAttributes {
        QFont font;
        QColor color;
    };

    // The badge's drawing in its own y-down coordinates: the black box and the text's
    // rectangle.
    struct Drawing {
        QRectF box;
        QRectF text;
    };

    explicit LCAlbumYearText(QWidget *parent = nullptr);
    ~LCAlbumYearText() override;

    [[nodiscard]] QString year() const { return m_year; }
    void setYear(const QString &year);
    [[nodiscard]] QFont yearFont() const { return m_font; }
    void setYearFont(const QFont &font);

    [[nodiscard]] FontAttributes year_fontAttr() const;
    // The year's size set in year_fontAttr.
    [[nodiscard]] QSizeF yearSize() const;

    // Takes the year's width plus 35 % of its height for air, and the year's height, and
    // sits against the right edge of the parent at its bottom.
    void sizeToFit();

    // Where a badge of that size with text of that size draws its box and text.
    [[nodiscard]] static Drawing drawingForSize(const QSizeF &bounds, const QSizeF &textSize);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_year;
    QFont m_font;
};
