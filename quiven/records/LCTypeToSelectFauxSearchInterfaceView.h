#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <platform/NotificationCenter.h>

// The toolbar's capsule that looks like a search field but is none: it shows what has been
// typed into type-to-select, each word capitalised, behind a magnifying glass, or "Type to
// Search" while nothing is typed. The records view controller sets its text.
class LCTypeToSelectFauxSearchInterfaceView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCTypeToSelectFauxSearchInterfaceView)

public:
    // Glyph and text in the view's y-down coordinates.
    struct Placement {
        QRectF glyph;
        QRectF text;
    };

    explicit LCTypeToSelectFauxSearchInterfaceView(QWidget *parent = nullptr);
    ~LCTypeToSelectFauxSearchInterfaceView() override;

    [[nodiscard]] QString keyboardBuffer() const { return m_keyboardBuffer; }
    void setKeyboardBuffer(const QString &buffer) { m_keyboardBuffer = buffer; }

    // The text the capsule shows for a buffer: the placeholder for an empty one, else the
    // buffer with each word capitalised.
    [[nodiscard]] static QString displayedText(const QString &keyboardBuffer);
    // Each word's first letter in upper case and the rest in lower case; words are separated
    // by white space.
    [[nodiscard]] static QString capitalizedString(const QString &text);
    // Glyph, a gap of 5 % of the glyph's width, and text, centred together in the bounds.
    [[nodiscard]] static Placement placementInBounds(const QSizeF &bounds, const QSizeF &textSize,
                                                     const QSizeF &glyphSize);
    // What is drawn of a text in a capsule of that size: the text in the font when it fits
    // beside the glyph between the capsule's rounded ends; otherwise a slightly smaller size
    // (down to 9 of its 12 points), and then the text cut short: the placeholder at its end, typed
    // text at its start so that the latest keys stay in sight.
    struct FittedText {
        QString text;
        QFont font;
        QSizeF size;
    };
    [[nodiscard]] static FittedText fittedText(const QString &text, bool placeholder,
                                               const QFont &font, const QSizeF &bounds,
                                               const QSizeF &glyphSize);
    // The drawing resources: the font, the placeholder's and the typed text's colours and the
    // tinted glyph.
    [[nodiscard]] static QFont textFont();
    [[nodiscard]] static QColor placeholderColor();
    [[nodiscard]] static QColor typedTextColor();
    [[nodiscard]] static QImage glyph();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_keyboardBuffer;
    platform::ObserverToken m_themeObserver = 0;
};
