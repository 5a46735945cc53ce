#pragma once

#include <QString>

// The track title without a bracketed "remaster" remark: 'Morning Song (Remastered 2009)'
// shows as 'Morning Song'. Everything from the first opening bracket on goes, together with
// the one character before the bracket, when "remaster" (any letter case) occurs after that
// bracket; otherwise the title is returned as it is. A title that opens with its bracket is
// left whole: cutting it would leave no title at all.
[[nodiscard]] QString trackTitleFilteredForRemasteredEtc(const QString &title);
