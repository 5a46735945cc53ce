#include "LCPreferencesController.h"

#include "theme/TBThemeFile.h"
#include "theme/ThemedWidgets.h"

#include <platform/NotificationCenter.h>
#include <platform/UserDefaults.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

const QStringList &LCPreferencesController::themeItemNames()
{
    static const QStringList names { QStringLiteral("TBMacToolboxWhiteTheme"),
                                     QStringLiteral("TBNEXTBlackTheme") };
    return names;
}

const QStringList &LCPreferencesController::tuningQualityItems()
{
    static const QStringList items { QStringLiteral("Low"), QStringLiteral("Medium"),
                                     QStringLiteral("High") };
    return items;
}

void LCPreferencesController::registerDefaults()
{
    platform::UserDefaults::standardUserDefaults().registerDefaults({
        { VIEWCHANGER_DEFAULT, 1 },
        { detailModeKey, false },
        { TBThemePref_K, TBMacToolboxWhiteTheme2 },
        { QVTUNINGQUALITY_K, 1 },
    });
}

LCPreferencesController::LCPreferencesController(QObject *parent)
    : QObject(parent)
    , m_window(new QWidget(nullptr, Qt::Dialog))
{
    m_window->setObjectName(QStringLiteral("preferencesWindow"));
    m_window->setWindowTitle(QStringLiteral("Preferences"));
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The window wears the program's theme, and follows a theme change while it is open; the
    // controls in it, whoever adds them, take its palette and type.
    quiven::wearTheme(m_window);

    m_scrollPaging = new QCheckBox(QStringLiteral("Scroll the tracks list a page at a time"));
    m_theme = new QComboBox;
    m_theme->addItems({ QStringLiteral("White"), QStringLiteral("Black") });
    m_tuningQuality = new QComboBox;
    m_tuningQuality->addItems(tuningQualityItems());

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Theme:"), m_theme);
    form->addRow(QStringLiteral("Tuning quality:"), m_tuningQuality);
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    layout->addWidget(m_scrollPaging);
    layout->addLayout(form);

    // Only what the user does acts: loading the settings into the controls stores nothing.
    connect(m_scrollPaging, &QCheckBox::clicked, this,
            &LCPreferencesController::changeScrollPaging);
    connect(m_theme, &QComboBox::activated, this, &LCPreferencesController::change_themeSetting);
    connect(m_tuningQuality, &QComboBox::activated, this,
            &LCPreferencesController::change_tuningQualitySetting);
    load();
}

LCPreferencesController::~LCPreferencesController()
{
    delete m_window;
}

void LCPreferencesController::load()
{
    const auto &defaults = platform::UserDefaults::standardUserDefaults();
    m_scrollPaging->setChecked(defaults.boolForKey(LCScrollPagingEnabled));

    m_window->adjustSize();
    m_window->setFixedSize(std::max(m_window->width(), 360), m_window->height());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        m_window->move(available.center() - QPoint(m_window->width() / 2, m_window->height() / 2));
    }

    // The item of the theme that is on screen: the items' names lack the resource names'
    // trailing 2, so they are compared as the themes they stand for.
    const QString shown = TBThemeFile::loadedThemeName().isEmpty() ? TBThemeFile::themeToLoad()
                                                                   : TBThemeFile::loadedThemeName();
    for (int i = 0; i < themeItemNames().size(); ++i) {
        if (TBThemeFile::themeResourceNameFor(themeItemNames()[i]) == shown)
            m_theme->setCurrentIndex(i);
    }

    const qint64 quality = defaults.integerForKey(QVTUNINGQUALITY_K);
    if (quality >= 0 && quality < m_tuningQuality->count())
        m_tuningQuality->setCurrentIndex(int(quality));
}

void LCPreferencesController::changeScrollPaging()
{
    platform::UserDefaults::standardUserDefaults().setBool(m_scrollPaging->isChecked(),
                                                           LCScrollPagingEnabled);
    platform::NotificationCenter::defaultCenter().post(LCScrollPagingChanged_NotificationName);
}

void LCPreferencesController::change_themeSetting()
{
    const int index = m_theme->currentIndex();
    if (index < 0 || index >= themeItemNames().size())
        return;
    TBThemeFile::setThemePref(themeItemNames()[index]);
}

void LCPreferencesController::change_tuningQualitySetting()
{
    platform::UserDefaults::standardUserDefaults().setInteger(m_tuningQuality->currentIndex(),
                                                              QVTUNINGQUALITY_K);
    platform::NotificationCenter::defaultCenter().post(QVTUNINGQUALITYCHANGED_NOTIFICATIONNAME);
}
