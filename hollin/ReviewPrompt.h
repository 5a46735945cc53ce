#pragma once

#include "platform/UserDefaults.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace hollin {

// The review request: counts launches in the user defaults and, from the 8th launch on,
// asks (as a sheet on the main window) whether the user would rate the application. "Rate
// Later" asks again 11 launches later; "Rate App" thanks the user and opens the store's
// review page, and the prompt never comes back.
class ReviewPrompt final {
public:
    static inline const QString kAppUsesKey = QStringLiteral("RWAppUses");
    static inline const QString kResponseKey = QStringLiteral("RWAppUsesResponse");
    static inline const QString kRespondedAtKey = QStringLiteral("RWAppRespondedAt");
    // The store's address (scheme and host, https only), e.g. "https://store.example.org".
    // Without it there is no review page to open.
    static inline const QString kStoreAddressKey = QStringLiteral("RWReviewStoreAddress");

    enum Response : int { NoResponse = 0, Rated = 1, Later = 2, RatedElsewhere = 3 };

    using UrlOpener = std::function<bool(const QUrl &)>;

    // opener opens the review page; the desktop's handler when none is given.
    explicit ReviewPrompt(platform::UserDefaults &defaults, UrlOpener opener = {});

    // Counts one launch and shows the prompt when it is due. window: the window the sheet
    // belongs to (the active main window when null).
    void updateAppUsesForReviewRequestWithAppID(const QString &appID, QWidget *window = nullptr);

    // The review page for the identifier given last; empty without a valid store address.
    [[nodiscard]] QUrl reviewURL() const;
    void openReviewURL() const;

    // Whether the counters say the prompt is due at this launch count.
    [[nodiscard]] static bool isPromptDue(qint64 uses, qint64 response, qint64 respondedAt);

private:
    void askForRating(qint64 uses, QWidget *window);
    void thank(qint64 uses, QWidget *window);

    platform::UserDefaults &m_defaults;
    UrlOpener m_opener;
};

} // namespace hollin

// The prompt over the standard user defaults, opening the page with the desktop's handler.
void updateAppUsesForReviewRequestWithAppID(const QString &appID);
void openReviewURL();
