/*
 * Drives ReviewPrompt through simulated launches against a real main window, a settings file in a
 * temporary directory and a URL opener that records URLs instead of opening them. Each launch
 * calls updateAppUsesForReviewRequestWithAppID, looks for a visible QMessageBox child of the
 * window and clicks one of its buttons by text. Choosing to rate is followed by a one-button
 * thanks sheet. The tests check the stored counters, when the question is due, the wording of the
 * sheet, the saturating launch count and which store addresses are opened.
 */
#include "hollin/ReviewPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using hollin::ReviewPrompt;

class ReviewPromptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window is shown and events are processed so that window-modal sheets have a visible
        // parent before any test starts.
        window.resize(400, 300);
        window.show();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        // No sheet may be left open behind a test.
        EXPECT_EQ(openSheet(), nullptr);
    }

    QMessageBox *openSheet()
    {
        // Pending events are processed first so that a sheet opened or closed just before is seen
        // in its current state. The first visible QMessageBox child is returned, or null when none
        // is showing.
        QApplication::processEvents();
        for (QMessageBox *box : window.findChildren<QMessageBox *>()) {
            if (box->isVisible())
                return box;
        }
        return nullptr;
    }

    void press(QMessageBox *box, const QString &title)
    {
        // Buttons are matched by exact text. If none matches, the test fails but carries on and
        // the sheet stays open, which TearDown then reports as well.
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == title) {
                button->click();
                QApplication::processEvents();
                return;
            }
        }
        ADD_FAILURE() << "no button " << title.toStdString();
    }

    // One launch; answers the prompt (if it comes) with answer. Answers whether it came.
    bool launch(const QString &answer)
    {
        prompt.updateAppUsesForReviewRequestWithAppID(QStringLiteral("1234567"), &window);
        QMessageBox *box = openSheet();
        if (!box)
            return false;
        press(box, answer);
        // Only the rate answer leads to a second sheet. Answering later ends the launch after the
        // first click.
        if (answer == QLatin1String("Rate App")) {
            QMessageBox *thanks = openSheet();
            if (!thanks) {
                ADD_FAILURE() << "no thanks sheet";
                // Returns true because the question itself did come, so the caller still records
                // this launch as prompted.
                return true;
            }
            EXPECT_EQ(thanks->text(), "Thanks");
            EXPECT_TRUE(thanks->informativeText().isEmpty());
            EXPECT_EQ(thanks->buttons().size(), 1);
            // The thanks sheet's only button is labelled with a single arrow character.
            press(thanks, QString::fromUtf8("\u2192"));
        }
        return true;
    }

    // Member order matters: dir is built before defaults uses its path, and defaults and opened
    // exist before prompt takes them.
    QTemporaryDir dir;
    // The settings file lives in a fresh temporary directory, so each test starts with no counters
    // and no store address.
    platform::UserDefaults defaults { dir.filePath(QStringLiteral("test.conf")) };
    std::vector<QUrl> opened;
    // The opener appends each URL and reports success, so tests can count what would have been
    // opened.
    ReviewPrompt prompt { defaults, [this](const QUrl &url) {
                             opened.push_back(url);
                             return true;
                         } };
    // Declared last, so it is destroyed first, before the prompt and the settings it uses.
    QMainWindow window;
};

// Launches 1 to 18 answer later and later launches answer rate. The first prompt comes at use 8,
// where response 2 is stored. The next comes 11 launches later at 19, where rating stores response
// 1. No prompt follows through launch 40.
TEST_F(ReviewPromptTest, FirstAtTheEighthLaunchAgainElevenAfterLaterNeverAfterRating)
{
    defaults.setObject(QStringLiteral("https://store.example.org"), ReviewPrompt::kStoreAddressKey);
    std::vector<int> promptedAt;
    for (int launchNumber = 1; launchNumber <= 40; ++launchNumber) {
        const QString answer
            = launchNumber < 19 ? QStringLiteral("Rate Later") : QStringLiteral("Rate App");
        if (launch(answer))
            promptedAt.push_back(launchNumber);
        if (launchNumber == 8) {
            EXPECT_EQ(defaults.integerForKey("RWAppUsesResponse"), 2);
            EXPECT_EQ(defaults.integerForKey("RWAppRespondedAt"), 8);
        }
    }
    EXPECT_EQ(promptedAt, (std::vector<int> { 8, 19 }));
    // Every launch is counted, whether it prompted or not.
    EXPECT_EQ(defaults.integerForKey("RWAppUses"), 40);
    EXPECT_EQ(defaults.integerForKey("RWAppUsesResponse"), 1);
    EXPECT_EQ(defaults.integerForKey("RWAppRespondedAt"), 19);
    // Only the rate answer opens a URL: the store address with a review path and the app id as a
    // query item.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(),
              "https://store.example.org/WebObjects/MZUserPublishing.woa/wa/addUserReview"
              "?id=1234567&displayable-kind=30");
}

// With no kStoreAddressKey value no sheet ever shows, yet RWAppUses still climbs to 20.
TEST_F(ReviewPromptTest, NoStoreAddressNoQuestionButTheLaunchesCount)
{
    for (int launchNumber = 1; launchNumber <= 20; ++launchNumber)
        EXPECT_FALSE(launch(QStringLiteral("Rate Later"))) << "launch " << launchNumber;
    EXPECT_EQ(defaults.integerForKey("RWAppUses"), 20);
    // Once an address is set, the overdue question comes at the next launch.
    defaults.setObject(QStringLiteral("https://store.example.org"), ReviewPrompt::kStoreAddressKey);
    // At 21 uses with no response yet, the eight-use threshold has long passed, so the very next
    // launch prompts.
    EXPECT_TRUE(launch(QStringLiteral("Rate Later")));
}

TEST_F(ReviewPromptTest, TheLaunchCountStopsAtTheTopOfItsRange)
{
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    // No store address is set in this test, so only the counter behaviour is exercised.
    defaults.setInteger(top, "RWAppUses");
    EXPECT_FALSE(launch(QStringLiteral("Rate Later")));
    EXPECT_EQ(defaults.integerForKey("RWAppUses"), top);
    // Starting one below the top, a single launch must land exactly on the top value.
    defaults.setInteger(top - 1, "RWAppUses");
    launch(QStringLiteral("Rate Later"));
    EXPECT_EQ(defaults.integerForKey("RWAppUses"), top);
}

TEST_F(ReviewPromptTest, TheSheetSaysWhatItShould)
{
    defaults.setObject(QStringLiteral("https://store.example.org"), ReviewPrompt::kStoreAddressKey);
    // Seeding 7 uses makes this call the eighth launch, the first that prompts.
    defaults.setInteger(7, "RWAppUses");
    prompt.updateAppUsesForReviewRequestWithAppID(QStringLiteral("1"), &window);
    QMessageBox *box = openSheet();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), "Rate the App");
    EXPECT_EQ(box->informativeText(),
              QString::fromUtf8("It appears you\u2019re getting use out of the app.\nPlease rate "
                                "the app on the App Store to support future development."));
    ASSERT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(box->defaultButton()->text(), "Rate App");
    // Answering later closes the sheet so that TearDown finds none open.
    press(box, "Rate Later");
}

TEST(ReviewPromptDueTest, Counters)
{
    struct Case {
        qint64 uses, response, respondedAt;
        bool due;
    };
    // isPromptDue is checked directly from the three counters. Response 0 is due from 8 uses and
    // response 2 from 11 after respondedAt (8 + 11 = 19). Responses 1 and 3 are not due in these
    // cases. At the extremes, a respondedAt of the qint64 minimum under the maximum uses is due,
    // and a respondedAt above uses is not.
    const Case cases[] = {
        { 7, 0, 0, false },
        { 8, 0, 0, true },
        { 100, 0, 0, true },
        { 18, 2, 8, false },
        { 19, 2, 8, true },
        { 50, 1, 19, false },
        { 50, 3, 0, false },
        // Counters at the ends of the range a settings file can hold.
        { std::numeric_limits<qint64>::max(), 2, std::numeric_limits<qint64>::min(), true },
        { std::numeric_limits<qint64>::max(), 2, std::numeric_limits<qint64>::max(), false },
        { 20, 2, std::numeric_limits<qint64>::max(), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uses);
        EXPECT_EQ(ReviewPrompt::isPromptDue(c.uses, c.response, c.respondedAt), c.due);
    }
}

// The addresses are empty, not https, or https without a host. For each one reviewURL must stay
// empty and openReviewURL must open nothing.
TEST_F(ReviewPromptTest, OnlyAPlainHttpsStoreAddressIsOpened)
{
    for (const char *address : { "", "file:///etc/passwd", "javascript:alert(1)", "https://" }) {
        SCOPED_TRACE(address);
        defaults.setObject(QString::fromUtf8(address), ReviewPrompt::kStoreAddressKey);
        // Four calls take the use count only to 4, below 8, so no sheet opens and just the address
        // handling is tested.
        prompt.updateAppUsesForReviewRequestWithAppID(QStringLiteral("42"), &window);
        EXPECT_TRUE(prompt.reviewURL().isEmpty());
        prompt.openReviewURL();
    }
    EXPECT_TRUE(opened.empty());
}

} // namespace
