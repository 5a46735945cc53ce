#pragma once

#include <QList>

#include <algorithm>

// A new list in reverse order.
template<typename T> [[nodiscard]] QList<T> reversedArray(const QList<T> &list)
{
    QList<T> reversed = list;
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

// Appends the item unless it is already there; answers whether it was added.
template<typename T> bool addObjectOnce(QList<T> &list, const T &item)
{
    if (list.contains(item))
        return false;
    list.append(item);
    return true;
}

// Removes every earlier occurrence of the item, then inserts it at index (at the end when
// index is past it).
template<typename T> void insertObjectOnce(QList<T> &list, const T &item, qsizetype index)
{
    list.removeAll(item);
    list.insert(std::clamp<qsizetype>(index, 0, list.size()), item);
}
