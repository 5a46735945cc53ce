#pragma once

#include <cadra/LyricsText.h>

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QScrollArea;
class QTextLayout;

// The words of the lyrics mode, drawn as plain text (nothing in them is read as markup), one
// paragraph per line, wrapped to the view's width, with the line naming their source below.
// Timed words show without their stamps; the line being sung is marked and the others dimmed.
class LCLyricsTextView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCLyricsTextView)

public:
    explicit LCLyricsTextView(QWidget *parent = nullptr);
    ~LCLyricsTextView() override;

    // The words as a source gave them, timed or not.
    void setString(const QString &text);
    // The words as shown: the lines without stamps, one per line.
    [[nodiscard]] QString string() const { return m_lines.lines.join(u'\n'); }
    [[nodiscard]] QString rawString() const { return m_raw; }
    [[nodiscard]] const cadra::lyrics::LyricsLines &lines() const { return m_lines; }
    [[nodiscard]] bool isSynced() const { return m_lines.synced(); }

    // "Lyrics from the file", "No lyrics found", ...; empty for none.
    void setSourceLine(const QString &line);
    [[nodiscard]] QString sourceLine() const { return m_sourceLine; }

    void setTextColor(const QColor &color);
    [[nodiscard]] QColor textColor() const { return m_textColor; }
    void setBackgroundColor(const QColor &color);
    [[nodiscard]] QColor backgroundColor() const { return m_backgroundColor; }

    // The sung line for a time into the track (timed words only); -1 before the first.
    void setElapsed(double seconds);
    [[nodiscard]] int currentLine() const { return m_currentLine; }
    // Where a line lies in the view; empty for no such line.
    [[nodiscard]] QRect lineRect(int line) const;

    // Follows the scroll area's width and keeps at least its height; marked lines are
    // scrolled into the middle of it.
    void attachToScrollArea(QScrollArea *area, double widthInset);
    // The height the words take at a width.
    [[nodiscard]] int contentHeightForWidth(int width) const;

Q_SIGNALS:
    void currentLineChanged(int line);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Laid {
        std::unique_ptr<QTextLayout> layout;
        QRectF rect;
    };
    void relayout();
    void fitToScrollArea();
    void scrollCurrentLineToMiddle();
    [[nodiscard]] std::vector<Laid> layoutFor(int width, double *height) const;
    [[nodiscard]] QFont sourceFont() const;

    QString m_raw;
    cadra::lyrics::LyricsLines m_lines;
    QString m_sourceLine;
    QColor m_textColor = Qt::black;
    QColor m_backgroundColor;
    int m_currentLine = -1;
    std::vector<Laid> m_laid; // the lines, then the source line
    int m_laidWidth = -1;
    QPointer<QScrollArea> m_area;
    double m_widthInset = 0;
};
