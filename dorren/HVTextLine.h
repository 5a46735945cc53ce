#pragma once

#include <QString>

// One wrapped line of a track title.
struct HVTextLine
{
    QString txt;            // without leading or trailing white space
    double lineHeight = 0;  // height of the text laid out in the line width
    double width = 0;       // width of that layout
};
