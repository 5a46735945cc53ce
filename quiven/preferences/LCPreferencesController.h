#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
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
// Posted (no object) when the user applied a new music folder, MPD or audio output: the
// program reconnects and reads the library afresh.
inline const QString LCMusicServerChanged_NotificationName
    = QStringLiteral("LCMusicServerChanged_NotificationName");

// The preferences window and the defaults the program registers at launch: scroll paging in
// the tracks list, the theme, the tuning quality, and the music server.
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

    // The music server: Quiven's own MPD on a music folder with an audio output, or another
    // MPD by host, port and password. MPD_HOST and MPD_PORT, when set, win and the group only
    // says so.
    [[nodiscard]] QGroupBox *musicServerGroup() const { return m_serverGroup; }
    [[nodiscard]] QRadioButton *ownMpdButton() const { return m_ownMpd; }
    [[nodiscard]] QRadioButton *otherMpdButton() const { return m_otherMpd; }
    [[nodiscard]] QLineEdit *musicFolderField() const { return m_musicFolder; }
    [[nodiscard]] QComboBox *audioOutputPopUp() const { return m_audioOutput; }
    [[nodiscard]] QLineEdit *hostField() const { return m_host; }
    [[nodiscard]] QSpinBox *portField() const { return m_port; }
    [[nodiscard]] QLineEdit *passwordField() const { return m_password; }
    [[nodiscard]] QPushButton *applyServerButton() const { return m_applyServer; }
    [[nodiscard]] QLabel *serverMessage() const { return m_serverMessage; }
    // The folder chooser's answer (also what a test hands in).
    void chooseMusicFolder(const QString &folder);
    // Checks and stores the music-server fields, then posts the change. False (with the
    // reason shown under the fields) when a field is wrong; nothing is stored then.
    bool applyMusicServer();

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
    QGroupBox *buildMusicServerGroup();
    void loadMusicServer();
    void musicServerEdited();
    void addLyricsControls(QVBoxLayout *layout);
    void loadLyricsControls();

    QPointer<QWidget> m_window;
    QCheckBox *m_scrollPaging = nullptr;
    QComboBox *m_theme = nullptr;
    QComboBox *m_tuningQuality = nullptr;

    QGroupBox *m_serverGroup = nullptr;
    QRadioButton *m_ownMpd = nullptr;
    QRadioButton *m_otherMpd = nullptr;
    QLineEdit *m_musicFolder = nullptr;
    QPushButton *m_chooseFolder = nullptr;
    QComboBox *m_audioOutput = nullptr;
    QLineEdit *m_host = nullptr;
    QSpinBox *m_port = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_applyServer = nullptr;
    QLabel *m_serverMessage = nullptr;
    QList<QWidget *> m_ownFields, m_otherFields;
    QCheckBox *m_lyricsFeature = nullptr;
    QCheckBox *m_lyricsLrclib = nullptr;
    QLineEdit *m_lyricsPageHost = nullptr;
    QLabel *m_lyricsPageHostNote = nullptr;
};
