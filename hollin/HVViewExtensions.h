#pragma once

#include "Layer.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QLabel;
class QLineEdit;
class QStyleOptionViewItem;

// Frame components of a widget (its geometry in the parent, in Qt's y-down sense) and of a
// layer. Each setter changes only its own component.
[[nodiscard]] double frameOriginX(const QWidget *view);
[[nodiscard]] double frameOriginY(const QWidget *view);
[[nodiscard]] double frameSizeWidth(const QWidget *view);
[[nodiscard]] double frameSizeHeight(const QWidget *view);
void setFrameOriginX(QWidget *view, double x);
void setFrameOriginY(QWidget *view, double y);
void setFrameSizeWidth(QWidget *view, double width);
void setFrameSizeHeight(QWidget *view, double height);

[[nodiscard]] double frameOriginX(const hollin::Layer *layer);
[[nodiscard]] double frameOriginY(const hollin::Layer *layer);
[[nodiscard]] double frameSizeWidth(const hollin::Layer *layer);
[[nodiscard]] double frameSizeHeight(const hollin::Layer *layer);
void setFrameOriginX(hollin::Layer *layer, double x);
void setFrameOriginY(hollin::Layer *layer, double y);
void setFrameSizeWidth(hollin::Layer *layer, double width);
void setFrameSizeHeight(hollin::Layer *layer, double height);
[[nodiscard]] QPointF frameOrigin(const hollin::Layer *layer);
void setFrameOrigin(hollin::Layer *layer, const QPointF &origin);
[[nodiscard]] QSizeF frameSize(const hollin::Layer *layer);
void setFrameSize(hollin::Layer *layer, const QSizeF &size);

// The nearest enclosing widget of that class, or none.
[[nodiscard]] QWidget *superviewOfClass(const QWidget *view, const QMetaObject &type);
template<typename T> [[nodiscard]] T *superviewOfClass(const QWidget *view)
{
    for (QWidget *parent = view ? view->parentWidget() : nullptr; parent;
         parent = parent->parentWidget()) {
        if (auto *typed = qobject_cast<T *>(parent))
            return typed;
    }
    return nullptr;
}

// A snapshot of the widget and its children at its own size (also when it is hidden).
[[nodiscard]] QImage imageRepresentation(QWidget *view);

// Tags: a number a widget carries for filters (0 unless set).
[[nodiscard]] int tag(const QWidget *view);
void setTag(QWidget *view, int tag);

// Whether the widget is a control that can be switched on and off by itself: buttons,
// sliders, fields, spin boxes, combo boxes, item views and tab bars, or any widget marked
// with the property "hollinControl". Plain containers are not: disabling one in Qt would
// silently disable everything inside it, filtered or not.
[[nodiscard]] bool isControl(const QWidget *view);

// A range of tags: location <= tag < location + length.
struct HVTagRange {
    int location = 0;
    int length = 0;
};

// Walks every subview depth-first (a subview's own subviews before it) and sets each
// control that the filter accepts to enabled = !flag. No filter accepts every control.
void disableSubviews(QWidget *view, bool flag);
void disableSubviews(QWidget *view, bool flag, const std::function<bool(QWidget *)> &filter);
void disableSubviews(QWidget *view, bool flag, const QMetaObject &ofType);
void disableSubviews(QWidget *view, bool flag, HVTagRange inTagRange);
// Tags start...end, both included.
void disableSubviews(QWidget *view, bool flag, int startTag, int endTag);
void disableSubviews(QWidget *view, bool flag, const QList<int> &withTags);
void disableSubviews(QWidget *view, bool flag, const QMetaObject &ofType, HVTagRange inTagRange);
void disableSubviews(QWidget *view, bool flag, const QMetaObject &ofType,
                     const QList<int> &withTags);

// A button's title colour (its palette's button text) / re-colours the whole title.
[[nodiscard]] QColor textColor(const QAbstractButton *button);
void setTextColor(QAbstractButton *button, const QColor &color);

// Field sizing. sizeHeightToFitWidth: the height of the text wrapped at the current width.
// sizeToFitNewWidth: the width of the text in the field's font + 10, at least 22, with the
// background drawn; an empty field is 22 wide without background.
void sizeHeightToFitWidth(QLabel *field);
void sizeHeightToFitWidth(QLineEdit *field);
void sizeToFitNewWidth(QLabel *field);
void sizeToFitNewWidth(QLineEdit *field);

// Item-view cells. Background style 1 is the emphasised (selected) one.
[[nodiscard]] bool isSelected(const QStyleOptionViewItem &option);
[[nodiscard]] int relevantBackgroundStyle(const QStyleOptionViewItem &option);
[[nodiscard]] QColor textColorForBackgroundStyle(int backgroundStyle);
[[nodiscard]] QAbstractItemView *superTableView(const QWidget *view);
