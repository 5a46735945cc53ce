#include "ReviewPrompt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QUrlQuery>

#include <limits>

Q_LOGGING_CATEGORY(lcHollinReview, "quiven.review", QtInfoMsg)

namespace hollin {

namespace {

// The identifier of the last request, for openReviewURL (one application, one identifier).
QString &keptAppID()
{
    static QString id;
    return id;
}

constexpr qint64 kFirstPromptAt = 8;
constexpr qint64 kLaunchesAfterLater = 11;

QWidget *mainWindowFor(QWidget *window)
{
    if (window)
        return window->window();
    if (QWidget *active = QApplication::activeWindow())
        return active->window();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(top) && top->isVisible())
            return top;
    }
    return nullptr;
}

QMessageBox *makeSheet(QWidget *window, const QString &message)
{
    auto *box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A sheet: modal to its window only.
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->setIcon(QMessageBox::NoIcon);
    box->setText(message);
    return box;
}

} // namespace

ReviewPrompt::ReviewPrompt(platform::UserDefaults &defaults, UrlOpener opener)
    : m_defaults(defaults)
    , m_opener(std::move(opener))
{
    if (!m_opener)
        m_opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

bool ReviewPrompt::isPromptDue(qint64 uses, qint64 response, qint64 respondedAt)
{
    if (uses < kFirstPromptAt || response == Rated || response == RatedElsewhere)
        return false;
    // Written as a comparison with uses - 11 (uses is at least 8 here): uses - respondedAt
    // overflows for a respondedAt near the bottom of the range that a settings file can hold.
    if (response == Later && respondedAt > uses - kLaunchesAfterLater)
        return false;
    return true;
}

void ReviewPrompt::updateAppUsesForReviewRequestWithAppID(const QString &appID, QWidget *window)
{
    keptAppID() = appID;
    // The count stops at the top of its range: a settings file may hold any number.
    const qint64 stored = m_defaults.integerForKey(kAppUsesKey);
    const qint64 uses = stored == std::numeric_limits<qint64>::max() ? stored : stored + 1;
    m_defaults.setInteger(uses, kAppUsesKey);
    if (!isPromptDue(uses, m_defaults.integerForKey(kResponseKey),
                     m_defaults.integerForKey(kRespondedAtKey)))
        return;
    // Without a store page to open, "Rate App" could only thank the user for nothing: the
    // launches are counted, the question waits until there is somewhere to send them.
    if (reviewURL().isEmpty())
        return;
    askForRating(uses, mainWindowFor(window));
}

void ReviewPrompt::askForRating(qint64 uses, QWidget *window)
{
    QMessageBox *box = makeSheet(window, QStringLiteral("Rate the App"));
    box->setInformativeText(
        QStringLiteral("It appears you\u2019re getting use out of the app.\nPlease rate the "
                       "app on the App Store to support future development."));
    QPushButton *rate = box->addButton(QStringLiteral("Rate App"), QMessageBox::AcceptRole);
    QPushButton *later = box->addButton(QStringLiteral("Rate Later"), QMessageBox::RejectRole);
    box->setDefaultButton(rate);
    box->setEscapeButton(later);
    // The prompt object may be gone by the time the user answers; the defaults and the
    // opener it refers to live as long as the application.
    platform::UserDefaults *defaults = &m_defaults;
    UrlOpener opener = m_opener;
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, rate, uses, window, defaults, opener](int) {
                         if (box->clickedButton() == rate) {
                             ReviewPrompt(*defaults, opener).thank(uses, window);
                             return;
                         }
                         defaults->setInteger(Later, kResponseKey);
                         defaults->setInteger(uses, kRespondedAtKey);
                     });
    box->open();
}

void ReviewPrompt::thank(qint64 uses, QWidget *window)
{
    QMessageBox *box = makeSheet(window, QStringLiteral("Thanks"));
    box->addButton(QStringLiteral("\u2192"), QMessageBox::AcceptRole);
    platform::UserDefaults *defaults = &m_defaults;
    UrlOpener opener = m_opener;
    QObject::connect(box, &QMessageBox::finished, box, [uses, defaults, opener](int) {
        defaults->setInteger(Rated, kResponseKey);
        defaults->setInteger(uses, kRespondedAtKey);
        ReviewPrompt(*defaults, opener).openReviewURL();
    });
    box->open();
}

QUrl ReviewPrompt::reviewURL() const
{
    const QString appID = keptAppID();
    const QUrl store(m_defaults.stringForKey(kStoreAddressKey), QUrl::StrictMode);
    // The address comes from a settings file: only a plain https address is opened.
    if (appID.isEmpty() || !store.isValid() || store.scheme() != QLatin1String("https")
        || store.host().isEmpty())
        return {};
    QUrl url = store;
    url.setPath(QStringLiteral("/WebObjects/MZUserPublishing.woa/wa/addUserReview"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), appID);
    query.addQueryItem(QStringLiteral("displayable-kind"), QStringLiteral("30"));
    url.setQuery(query);
    return url;
}

void ReviewPrompt::openReviewURL() const
{
    const QUrl url = reviewURL();
    if (url.isEmpty()) {
        qCWarning(lcHollinReview, "no store address for the review page");
        return;
    }
    if (!m_opener(url))
        qCWarning(lcHollinReview, "could not open %s", qPrintable(url.toString()));
}

} // namespace hollin

void updateAppUsesForReviewRequestWithAppID(const QString &appID)
{
    hollin::ReviewPrompt(platform::UserDefaults::standardUserDefaults())
        .updateAppUsesForReviewRequestWithAppID(appID);
}

void openReviewURL()
{
    hollin::ReviewPrompt(platform::UserDefaults::standardUserDefaults()).openReviewURL();
}
