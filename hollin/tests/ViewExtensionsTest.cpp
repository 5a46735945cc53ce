/*
 * Tests the free view helpers: frame accessors, recursive control disabling with filters, ancestor
 * lookup, item-view colours, off-screen snapshots, button text colour, text-fit sizing and the
 * shared about box. The Tree fixture builds a fixed widget hierarchy with tagged controls, and
 * each test reads back enabled flags in the fixed control order. Widget frames snap to whole
 * points, while Layer frames keep fractions, so the two kinds are checked separately.
 */
#include "hollin/HVApplication.h"
#include "hollin/HVTextMeasure.h"
#include "hollin/HVViewExtensions.h"
#include "hollin/PFBackgroundColorView.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

TEST(FrameAccessorTest, EachSetterChangesOnlyItsComponent)
{
    QWidget view;
    view.setGeometry(10, 20, 30, 40);
    setFrameOriginX(&view, 11.5); // whole points, halves away from zero
    setFrameSizeHeight(&view, 44);
    // Only x and height changed; 11.5 became 12, while y 20 and width 30 kept their values.
    EXPECT_EQ(view.geometry(), QRect(12, 20, 30, 44));
    setFrameOriginY(&view, 1);
    setFrameSizeWidth(&view, 2);
    EXPECT_EQ(view.geometry(), QRect(12, 1, 2, 44));
    EXPECT_EQ(frameOriginX(&view), 12);
    EXPECT_EQ(frameSizeHeight(&view), 44);

    // A Layer frame is a QRectF and is not rounded, so 2.5 stays 2.5 below.
    hollin::Layer layer;
    layer.setFrame(QRectF(1, 2, 3, 4));
    setFrameOriginY(&layer, 2.5);
    setFrameSizeWidth(&layer, 30);
    EXPECT_EQ(layer.frame(), QRectF(1, 2.5, 30, 4));
    setFrameOrigin(&layer, QPointF(0, 0));
    setFrameSize(&layer, QSizeF(8, 9));
    EXPECT_EQ(layer.frame(), QRectF(0, 0, 8, 9));
    EXPECT_EQ(frameSize(&layer), QSizeF(8, 9));
}

// window
//   box (plain container)
//     ok button (tag 1), slider (tag 2)
//     inner (plain container)
//       check box (tag 3), field (tag 4)
//   label (not a control)
struct Tree {
    // Every child is created with a parent, so the window member deletes them all when the Tree
    // goes out of scope.
    QWidget window;
    QWidget *box = new QWidget(&window);
    QPushButton *ok = new QPushButton(box);
    QSlider *slider = new QSlider(box);
    QWidget *inner = new QWidget(box);
    QCheckBox *check = new QCheckBox(inner);
    QLineEdit *field = new QLineEdit(inner);
    QLabel *label = new QLabel(&window);

    Tree()
    {
        // Tags 1 to 4 follow the control order of controls(), which the filter tests rely on when
        // they pick tags.
        setTag(ok, 1);
        setTag(slider, 2);
        setTag(check, 3);
        setTag(field, 4);
    }
    // This order (ok, slider, check, field) is the order of every expected vector below.
    QList<QWidget *> controls() const { return { ok, slider, check, field }; }
    // Which controls are enabled, in the order above.
    std::vector<bool> enabled() const
    {
        std::vector<bool> out;
        for (QWidget *w : controls())
            out.push_back(w->isEnabled());
        return out;
    }
};

TEST(DisableSubviewsTest, ReachesNestedControlsAndLeavesContainersAlone)
{
    Tree t;
    // The walk goes below box into inner, so both nested levels are reached.
    disableSubviews(&t.window, true);
    EXPECT_EQ(t.enabled(), (std::vector<bool> { false, false, false, false }));
    // Containers stay enabled, or Qt would disable whatever a filter left out.
    EXPECT_TRUE(t.box->isEnabled());
    EXPECT_TRUE(t.inner->isEnabled());
    EXPECT_TRUE(t.label->isEnabled());
    // Passing false restores all four controls, so disabling can be undone by the same call.
    disableSubviews(&t.window, false);
    EXPECT_EQ(t.enabled(), (std::vector<bool> { true, true, true, true }));
}

TEST(DisableSubviewsTest, Filters)
{
    // Each case pairs a disabling call with the expected enabled flags for ok, slider, check and
    // field.
    struct Case {
        const char *name;
        std::function<void(QWidget *)> disable;
        std::vector<bool> enabled; // ok, slider, check, field
    };
    const Case cases[] = {
        { "of type (subclasses too)",
          [](QWidget *w) { disableSubviews(w, true, QAbstractButton::staticMetaObject); },
          { false, true, false, true } },
        { "in tag range 2..3 (location 2, length 2)",
          [](QWidget *w) {
              // Location 2 with length 2 covers tags 2 and 3, so slider and check are disabled.
              disableSubviews(w, true, HVTagRange { 2, 2 });
          },
          { true, false, false, true } },
        { "start tag to end tag, inclusive",
          [](QWidget *w) { disableSubviews(w, true, 3, 4); },
          { true, true, false, false } },
        { "with tags",
          [](QWidget *w) {
              // Only the listed tags count, so ok (1) and field (4) are disabled and the tags in
              // between are not.
              disableSubviews(w, true, QList<int> { 1, 4 });
          },
          { false, true, true, false } },
        { "of type in tag range",
          [](QWidget *w) {
              // Both conditions must hold. The range 2..6 holds slider and check, but only check
              // is a button, so it alone is disabled; ok is a button with tag 1, outside the
              // range.
              disableSubviews(w, true, QAbstractButton::staticMetaObject, HVTagRange { 2, 5 });
          },
          { true, true, false, true } },
        { "of type with tags",
          [](QWidget *w) {
              // Of tags 1 and 4 only field is a line edit, so ok stays enabled despite its tag.
              disableSubviews(w, true, QLineEdit::staticMetaObject, QList<int> { 1, 4 });
          },
          { true, true, true, false } },
        { "custom filter",
          [](QWidget *w) { disableSubviews(w, true, [](QWidget *c) { return tag(c) % 2 == 0; }); },
          { true, false, true, false } },
    };
    // Each case gets a fresh Tree, so what one case disables cannot leak into the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        c.disable(&t.window);
        EXPECT_EQ(t.enabled(), c.enabled);
    }
}

TEST(ViewHelpersTest, SuperviewOfClassAndTableCells)
{
    PFBackgroundColorView outer;
    QWidget middle(&outer);
    QWidget inner(&middle);
    // The search climbs past two plain widgets to the first ancestor of the class; the template
    // and meta-object forms give the same answer.
    EXPECT_EQ(superviewOfClass<PFBackgroundColorView>(&inner), &outer);
    EXPECT_EQ(superviewOfClass(&inner, PFBackgroundColorView::staticMetaObject), &outer);
    // outer is itself of the class but gets null, so the search begins at the parent, not at the
    // view.
    EXPECT_EQ(superviewOfClass<PFBackgroundColorView>(&outer), nullptr);

    QTableView table;
    // The cell's parent is the viewport, not the table, so superTableView has to climb past it.
    QWidget cell(table.viewport());
    EXPECT_EQ(superTableView(&cell), &table);
    EXPECT_EQ(superTableView(&inner), nullptr);

    QStyleOptionViewItem option;
    // A default option is unselected; its background style gives black text, while style 1 for a
    // selected item gives white.
    EXPECT_FALSE(isSelected(option));
    EXPECT_EQ(textColorForBackgroundStyle(relevantBackgroundStyle(option)), QColor(Qt::black));
    option.state |= QStyle::State_Selected;
    EXPECT_EQ(relevantBackgroundStyle(option), 1);
    EXPECT_EQ(textColorForBackgroundStyle(1), QColor(Qt::white));
}

TEST(ViewHelpersTest, SnapshotOfAHiddenView)
{
    PFBackgroundColorView view;
    view.resize(30, 20);
    view.setBackgroundColor(Qt::green);
    auto *child = new PFBackgroundColorView(&view);
    child->setGeometry(0, 0, 10, 20);
    child->setBackgroundColor(Qt::red);
    // The view was never shown, and the check after the snapshot shows that capturing leaves it
    // hidden.
    ASSERT_FALSE(view.isVisible());
    const QImage image = imageRepresentation(&view);
    ASSERT_EQ(image.size(), QSize(30, 20));
    // The red child covers x 0..9, so x 5 is red and x 25 shows the green parent.
    EXPECT_EQ(image.pixelColor(5, 10), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(25, 10), QColor(Qt::green));
    EXPECT_FALSE(view.isVisible());
}

TEST(ButtonTextColourTest, RecoloursTheTitle)
{
    QPushButton button(QStringLiteral("Back"));
    setTextColor(&button, QColor(0, 122, 255));
    EXPECT_EQ(textColor(&button), QColor(0, 122, 255));
    // The disabled ButtonText role is set too, so the title keeps its colour when the button is
    // disabled.
    EXPECT_EQ(button.palette().color(QPalette::Disabled, QPalette::ButtonText),
              QColor(0, 122, 255));
}

TEST(FieldSizingTest, WidthFitsTheTextPlusTenAndHeightFitsTheWrappedText)
{
    QLineEdit field;
    field.setFont(QFont(QStringLiteral("Inter"), 12));
    field.resize(100, 30);
    sizeToFitNewWidth(&field);
    // Empty text still yields 22 and leaves autoFillBackground off; the next step turns it on once
    // there is text.
    EXPECT_EQ(field.width(), 22);
    EXPECT_FALSE(field.autoFillBackground());

    field.setText(QStringLiteral("i"));
    sizeToFitNewWidth(&field);
    EXPECT_EQ(field.width(), 22); // narrower text still leaves 22
    EXPECT_TRUE(field.autoFillBackground());

    field.setText(QStringLiteral("Collections of a whole evening"));
    sizeToFitNewWidth(&field);
    const double textWidth
        = hollin::sizeOfText(field.text(), field.font(), QSizeF(1e6, 1e6)).width();
    // Longer text sets the width to the measured width plus 10, rounded up.
    EXPECT_EQ(field.width(), static_cast<int>(std::ceil(textWidth + 10)));

    QLabel label(QStringLiteral("one two three four five six seven eight"));
    label.setFont(QFont(QStringLiteral("Inter"), 12));
    // With zero margins the label's height equals the measured text height exactly.
    label.setContentsMargins(0, 0, 0, 0);
    label.resize(60, 10);
    sizeHeightToFitWidth(&label);
    const double expected = hollin::heightOfTextForWidth(label.text(), label.font(), 60);
    EXPECT_EQ(label.height(), static_cast<int>(std::ceil(expected)));
    // More than two font lines shows that the text wrapped at the 60-point width.
    EXPECT_GT(label.height(), 2 * fontHeight(label.font()));
}

TEST(AboutTest, ShowsOneBoxRestyledOnce)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Quiven"));
    // showAbout returns the box it shows; a second call returns the same box and shows it again.
    QMessageBox *first = showAbout();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    // The title is two spaces, and the box carries the stay-on-top flag.
    EXPECT_EQ(first->windowTitle(), QStringLiteral("  "));
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(first->text().contains(QStringLiteral("Quiven")));
    first->hide();
    EXPECT_EQ(showAbout(), first);
    EXPECT_TRUE(first->isVisible());
    first->hide();
    // appName reads back the display name that was set at the start of the test.
    EXPECT_EQ(appName(), QStringLiteral("Quiven"));
}

} // namespace
