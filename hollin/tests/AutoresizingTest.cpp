/*
 * Tests that children of a widget given HVAutoresizing move and stretch by their masks when it
 * resizes, that a hidden widget's children catch up once it is shown, and that repeated resizes
 * leave no rounding drift.
 */
#include "hollin/HVAutoresizing.h"

#include <QWidget>

#include <gtest/gtest.h>

using platform::Autoresize;

TEST(HVAutoresizing, ChildrenFollowTheirParentByTheirMasks)
{
    QWidget parent;
    parent.resize(400, 300);
    HVAutoresizing::install(&parent);
    auto *right = new QWidget(&parent); // keeps its distance to the right edge
    right->setGeometry(300, 10, 80, 20);
    HVAutoresizing::setMask(right, Autoresize::FlexibleLeftMargin);
    auto *fill = new QWidget(&parent);
    fill->setGeometry(0, 50, 400, 250);
    HVAutoresizing::setMask(fill, Autoresize::FlexibleWidth | Autoresize::FlexibleHeight);
    auto *fixed = new QWidget(&parent);
    fixed->setGeometry(5, 5, 10, 10);
    parent.show();

    // The parent grows by 100 x 50. right had a 20-pixel right margin (300 + 80 of 400), so it
    // moves to x 400. fill gains the whole 100 x 50, and fixed, which has no mask, stays put.
    parent.resize(500, 350);
    EXPECT_EQ(right->geometry(), QRect(400, 10, 80, 20));
    EXPECT_EQ(fill->geometry(), QRect(0, 50, 500, 300));
    EXPECT_EQ(fixed->geometry(), QRect(5, 5, 10, 10));
}

TEST(HVAutoresizing, AHiddenParentsChildrenFollowWhenItShows)
{
    QWidget window;
    window.resize(600, 100);
    window.show();
    auto *bar = new QWidget(&window);
    bar->setGeometry(0, 0, 400, 50);
    bar->hide();
    HVAutoresizing::install(bar);
    auto *button = new QWidget(bar);
    button->setGeometry(350, 5, 40, 40);
    HVAutoresizing::setMask(button, Autoresize::FlexibleLeftMargin);

    bar->resize(500, 50); // while hidden: Qt holds the resize back until the bar shows
    // The button had a right margin of 10 (350 + 40 of 400). Once shown, the bar is 500 wide, so
    // the button must land at x 450.
    bar->show();
    EXPECT_EQ(button->geometry(), QRect(450, 5, 40, 40));
}

TEST(HVAutoresizing, ManyResizesDoNotAddUpTheirRounding)
{
    QWidget parent;
    parent.resize(300, 100);
    HVAutoresizing::install(&parent);
    auto *a = new QWidget(&parent);
    a->setGeometry(100, 0, 100, 10); // flexible margins on both sides share the change
    HVAutoresizing::setMask(a, Autoresize::FlexibleLeftMargin | Autoresize::FlexibleRightMargin);
    parent.show();
    // Alternates between 301 and 302 wide sixty times. Going back to 300 must then restore the
    // exact starting frame.
    for (int i = 0; i < 60; ++i)
        parent.resize(301 + i % 2, 100);
    parent.resize(300, 100);
    EXPECT_EQ(a->geometry(), QRect(100, 0, 100, 10));
}
