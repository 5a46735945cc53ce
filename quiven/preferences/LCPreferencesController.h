#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

inline const QString VIEWCHANGER_DEFAULT = QStringLiteral("VIEWCHANGER_DEFAULT");
inline const QString detailModeKey = QStringLiteral("detailMode");
inline const QString QVTUNINGQUALITY_K = QStringLiteral("QVTUNINGQUALITY_K");
inline const QString LCScrollPagingEnabled = QStringLiteral("LCScrollPagingEnabled");
inline const QString LCScrollPagingChanged_NotificationName
    = QStringLiteral("LCScrollPagingChanged_NotificationName");
inline const QString QVTUNINGQUALITYCHANGED_NOTIFICATIONNAME
    = QStringLiteral("QVTUNINGQUALITYCHANGED_NOTIFICATIONNAME");

// The preferences window and the defaults the program registers at launch. Three settings:
// scroll paging in the tracks list, the theme, and the tuning quality.
class LCPreferencesController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCPreferencesController)

public:
    // The names the theme pop-up's items stand for, in order.
    [[nodiscard]] static const QStringList &themeItemNames();
    // The tuning-quality items, in order; the stored value is an index into them.
    [[nodiscard]] static const QStringList &tuningQualityItems();

    // "VIEWCHANGER_DEFAULT" 1, "detailMode" false, "TBThemePref_K" the white theme,
    // "QVTUNINGQUALITY_K" 1, as the fallback layer of the standard user defaults.
    static void registerDefaults();

    // Builds the window and loads the settings into it.
    explicit LCPreferencesController(QObject *parent = nullptr);
    ~LCPreferencesController() override;

    [[nodiscard]] QWidget *window() const { return m_window; }
    [[nodiscard]] QCheckBox *scrollPaging_button() const { return m_scrollPaging; }
    [[nodiscard]] QComboBox *themeSetting_PopUp() const { return m_theme; }
    [[nodiscard]] QComboBox *tuningQuality_Setting() const { return m_tuningQuality; }

    // Reads the settings into the controls and centres the window on its screen.
    void load();

    // The controls' actions.
    void changeScrollPaging();
    void change_themeSetting();
    void change_tuningQualitySetting();

    // Lyrics: the feature's switch, LRCLIB's, and the lyrics page site's host.
    [[nodiscard]] QCheckBox *lyricsFeature_button() const { return m_lyricsFeature; }
    [[nodiscard]] QCheckBox *lyricsLrclib_button() const { return m_lyricsLrclib; }
    [[nodiscard]] QLineEdit *lyricsPageHost_field() const { return m_lyricsPageHost; }
    void changeLyricsFeature();
    void changeLyricsLrclib();
    // Stores the host when it is empty or an address the page source can use; says why not
    // otherwise and keeps the stored one.
    void changeLyricsPageHost();

private:
    void addLyricsControls(QVBoxLayout *layout);
    void loadLyricsControls();

    QPointer<QWidget> m_window;
    QCheckBox *m_scrollPaging = nullptr;
    QComboBox *m_theme = nullptr;
    QComboBox *m_tuningQuality = nullptr;
    QCheckBox *m_lyricsFeature = nullptr;
    QCheckBox *m_lyricsLrclib = nullptr;
    QLineEdit *m_lyricsPageHost = nullptr;
    QLabel *m_lyricsPageHostNote = nullptr;
};
