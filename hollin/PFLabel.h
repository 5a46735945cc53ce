#pragma once

#include <QLabel>
#include <QRectF>
#include <QString>

#include <vector>

namespace hollin {

// One line of a wrapped label, in the label's content box.
struct LabelLine {
    QString text;
    QRectF rect;
};

// The lines a label of that font shows in box: words wrap at the box width; the lines that
// fit into its height are kept (at least the first); when text remains, the last kept line
// carries it, cut with an ellipsis. Vertical alignment places the block of lines.
[[nodiscard]] std::vector<LabelLine> labelLines(const QString &text, const QFont &font,
                                                const QRectF &box, Qt::Alignment alignment);

} // namespace hollin

// A wrapping, non-interactive label: words wrap, the last line that fits is cut with an
// ellipsis when more text remains, and clicks pass through to whatever lies beneath.
// Text starts at the top left unless an alignment is set.
class PFLabel : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PFLabel)

public:
    explicit PFLabel(QWidget *parent = nullptr);
    explicit PFLabel(const QString &text, QWidget *parent = nullptr);
    ~PFLabel() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setup();
};
