#include "app/TrackTitleFilter.h"

#include <gtest/gtest.h>

namespace {

TEST(TrackTitleFilter, CutsBracketedRemasterRemarks)
{
    const std::pair<const char *, const char *> cases[] = {
        { "Morning Song (Remastered 2009)", "Morning Song" },
        { "Song [2011 Remaster]", "Song" },
        { "Song (Live)", "Song (Live)" },
        { "Song!(Remastered)", "Song" }, // the character before the bracket goes, whatever it is
        { "Song (Live) [REMASTER]", "Song" }, // cut at the first bracket
        { "Remastered Song", "Remastered Song" }, // no bracket
        { "Remaster (Live)", "Remaster (Live)" }, // "remaster" only before the bracket
        { "(Remastered)", "(Remastered)" }, // nothing would be left
        { "", "" },
    };
    for (const auto &[title, shown] : cases)
        EXPECT_EQ(trackTitleFilteredForRemasteredEtc(QString::fromUtf8(title)),
                  QString::fromUtf8(shown))
            << title;
}

} // namespace
