/*
 * Cuts a title at its first opening bracket when "remaster" follows it.
 */
#include "TrackTitleFilter.h"

QString trackTitleFilteredForRemasteredEtc(const QString &title)
{
    qsizetype bracket = -1;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title.at(i) == u'(' || title.at(i) == u'[') {
            bracket = i;
            break;
        }
    }
    if (bracket <= 0)
        return title;
    if (title.indexOf(QLatin1StringView("remaster"), bracket, Qt::CaseInsensitive) < 0)
        return title;
    // For 'Song (Remastered)', bracket is 5 and left(4) gives 'Song', dropping the space.
    return title.left(bracket - 1);
}
