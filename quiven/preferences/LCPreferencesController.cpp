/*
 * Builds the preferences panel and keeps its controls in step with the stored user defaults. The
 * constructor creates the controls, lays them out, connects the user-driven signals to the change
 * and apply methods, and then calls load, which only reads the defaults into the controls. Each
 * general setting is written as soon as the user changes it, and some changes post a notification
 * so that other parts can react. Music server edits are only collected until applyMusicServer
 * passes its checks and the defaults are written to disk. Lyrics settings are stored on a click,
 * or when editing finishes after the page host has been validated.
 */
#include "LCPreferencesController.h"

#include "theme/TBThemeFile.h"
#include "theme/ThemedWidgets.h"
#include "window/QVThemedPanel.h"

#include "cadra/MpdPlayer.h"
#include "cadra/MpdServerSettings.h"
#include "cadra/PrivateMpd.h"

#include <cadra/LBLyricsFetch.h>
#include <cadra/LyricsText.h>

#include <platform/NotificationCenter.h>
#include <platform/UserDefaults.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

// Theme names in the same order as m_theme's items ("White", "Black"), so a combo box index is
// also an index into this list; load and change_themeSetting depend on that pairing.
const QStringList &LCPreferencesController::themeItemNames()
{
    static const QStringList names { QStringLiteral("TBMacToolboxWhiteTheme"),
                                     QStringLiteral("TBNEXTBlackTheme") };
    return names;
}

// Index 0, 1 or 2 of these items is the value stored under QVTUNINGQUALITY_K.
const QStringList &LCPreferencesController::tuningQualityItems()
{
    static const QStringList items { QStringLiteral("Low"), QStringLiteral("Medium"),
                                     QStringLiteral("High") };
    return items;
}

void LCPreferencesController::registerDefaults()
{
    // The tuning-quality value 1 is the index of "Medium" in tuningQualityItems.
    platform::UserDefaults::standardUserDefaults().registerDefaults({
        { VIEWCHANGER_DEFAULT, 1 },
        { detailModeKey, false },
        { TBThemePref_K, TBMacToolboxWhiteTheme2 },
        { QVTUNINGQUALITY_K, 1 },
    });
}

LCPreferencesController::LCPreferencesController(QObject *parent)
    : QObject(parent)
    , m_window(HVOSPanel::create<QVThemedPanel>())
{
    m_window->setObjectName(QStringLiteral("preferencesWindow"));
    m_window->setWindowTitle(QStringLiteral("Preferences"));
    // Closing only hides the panel, so the same window can be shown again; the destructor deletes
    // it.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The window wears the program's theme, and follows a theme change while it is open; the
    // controls in it, whoever adds them, take its palette and type.
    quiven::wearTheme(m_window);

    m_scrollPaging = new QCheckBox(QStringLiteral("Scroll the tracks list a page at a time"));
    m_theme = new QComboBox;
    // This order must match themeItemNames: item 0 "White" pairs with TBMacToolboxWhiteTheme.
    m_theme->addItems({ QStringLiteral("White"), QStringLiteral("Black") });
    m_tuningQuality = new QComboBox;
    m_tuningQuality->addItems(tuningQualityItems());

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Theme:"), m_theme);
    form->addRow(QStringLiteral("Tuning quality:"), m_tuningQuality);
    auto *layout = new QVBoxLayout(m_window);
    // Below the themed strip along the panel's top.
    layout->setContentsMargins(20, quiven::kThemeStripHeight + 16, 20, 20);
    layout->setSpacing(14);
    layout->addWidget(m_scrollPaging);
    layout->addLayout(form);
    // Building these controls here, before load, matters because loadMusicServer and
    // loadLyricsControls fill the widgets created by these calls.
    layout->addWidget(buildMusicServerGroup());
    addLyricsControls(layout);

    // Only what the user does acts: loading the settings into the controls stores nothing.
    connect(m_scrollPaging, &QCheckBox::clicked, this,
            &LCPreferencesController::changeScrollPaging);
    // QComboBox::activated comes only from a user choice, and QCheckBox::clicked likewise, so the
    // setCurrentIndex and setChecked calls in load do not feed back into these slots.
    connect(m_theme, &QComboBox::activated, this, &LCPreferencesController::change_themeSetting);
    connect(m_tuningQuality, &QComboBox::activated, this,
            &LCPreferencesController::change_tuningQualitySetting);
    // Runs last because it reads into every control created above.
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

    loadMusicServer();

    // adjustSize gives the layout's natural size; the width is then raised to at least 460 and
    // both sides are fixed. For example, a natural 400×300 becomes 460×300, and on an available
    // area of 0,0 1920×1040 its top-left lands at (959−230, 519−150) = (729, 369). Each call to
    // load centres the window again; with no primary screen it stays where it is.
    m_window->adjustSize();
    // Wide enough for a music folder's path to be read.
    m_window->setFixedSize(std::max(m_window->width(), 460), m_window->height());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        m_window->move(available.center() - QPoint(m_window->width() / 2, m_window->height() / 2));
    }

    // The item of the theme that is on screen: the items' names lack the resource names'
    // trailing 2, so they are compared as the themes they stand for.
    const QString shown = TBThemeFile::loadedThemeName().isEmpty() ? TBThemeFile::themeToLoad()
                                                                   : TBThemeFile::loadedThemeName();
    // The loop does not break: if no item matches, the current index is left unchanged, and if
    // several match, the last one wins.
    for (int i = 0; i < themeItemNames().size(); ++i) {
        if (TBThemeFile::themeResourceNameFor(themeItemNames()[i]) == shown)
            m_theme->setCurrentIndex(i);
    }

    const qint64 quality = defaults.integerForKey(QVTUNINGQUALITY_K);
    // An out-of-range stored value (say 5 with three items) is ignored, and the current item
    // stays.
    if (quality >= 0 && quality < m_tuningQuality->count())
        m_tuningQuality->setCurrentIndex(int(quality));
    loadLyricsControls();
}

void LCPreferencesController::changeScrollPaging()
{
    // The value is stored first, so listeners of the notification read the new setting.
    platform::UserDefaults::standardUserDefaults().setBool(m_scrollPaging->isChecked(),
                                                           LCScrollPagingEnabled);
    platform::NotificationCenter::defaultCenter().post(LCScrollPagingChanged_NotificationName);
}

void LCPreferencesController::change_themeSetting()
{
    const int index = m_theme->currentIndex();
    // The index is −1 when nothing is selected; the guard also covers a box with more items than
    // names.
    if (index < 0 || index >= themeItemNames().size())
        return;
    // The stored preference is the item name; the resource name is derived from it by TBThemeFile.
    TBThemeFile::setThemePref(themeItemNames()[index]);
}

void LCPreferencesController::change_tuningQualitySetting()
{
    // The index is stored as it is, e.g. "High" stores 2.
    platform::UserDefaults::standardUserDefaults().setInteger(m_tuningQuality->currentIndex(),
                                                              QVTUNINGQUALITY_K);
    platform::NotificationCenter::defaultCenter().post(QVTUNINGQUALITYCHANGED_NOTIFICATIONNAME);
}

// ---------------------------------------------------------------------------------------------
// The music server

namespace {

// The audio-output items, in the order of PrivateMpd::audioOutputNames().
const QStringList &audioOutputItems()
{
    // Index i here and index i of audioOutputNames() describe the same output; loadMusicServer and
    // applyMusicServer convert between them by index.
    static const QStringList items { QStringLiteral("Automatic"), QStringLiteral("PipeWire"),
                                     QStringLiteral("PulseAudio"), QStringLiteral("ALSA"),
                                     QStringLiteral("None (silent)") };
    return items;
}

} // namespace

QGroupBox *LCPreferencesController::buildMusicServerGroup()
{
    m_serverGroup = new QGroupBox(QStringLiteral("Music server"));
    m_serverGroup->setObjectName(QStringLiteral("musicServerGroup"));

    m_ownMpd = new QRadioButton(QStringLiteral("Quiven's own MPD"));
    m_otherMpd = new QRadioButton(QStringLiteral("Another MPD"));
    // The group is exclusive by default, so checking one radio button unchecks the other.
    auto *choice = new QButtonGroup(m_serverGroup);
    choice->addButton(m_ownMpd);
    choice->addButton(m_otherMpd);

    m_musicFolder = new QLineEdit;
    // The folder can only change through the Choose button, so every path passes through
    // chooseMusicFolder's cleaning.
    m_musicFolder->setReadOnly(true);
    m_musicFolder->setPlaceholderText(QStringLiteral("No folder chosen"));
    m_chooseFolder = new QPushButton(QStringLiteral("Choose…"));
    auto *folderRow = new QHBoxLayout;
    folderRow->setContentsMargins(0, 0, 0, 0);
    folderRow->addWidget(m_musicFolder, 1);
    folderRow->addWidget(m_chooseFolder);
    m_audioOutput = new QComboBox;
    m_audioOutput->addItems(audioOutputItems());

    m_host = new QLineEdit;
    m_host->setPlaceholderText(QStringLiteral("host name, address or socket path"));
    m_port = new QSpinBox;
    // Valid TCP ports are 1 to 65535; 6600 is the value shown when no port is stored.
    m_port->setRange(1, 65535);
    m_port->setValue(6600);
    m_password = new QLineEdit;
    // What is typed is never shown, and a stored password never comes back into the field.
    m_password->setEchoMode(QLineEdit::Password);
    // With the input method off, keystrokes go straight into the hidden field without a visible
    // composition.
    m_password->setAttribute(Qt::WA_InputMethodEnabled, false);

    auto *own = new QFormLayout;
    own->setContentsMargins(22, 0, 0, 0);
    own->addRow(QStringLiteral("Music folder:"), folderRow);
    own->addRow(QStringLiteral("Audio output:"), m_audioOutput);
    auto *other = new QFormLayout;
    other->setContentsMargins(22, 0, 0, 0);
    other->addRow(QStringLiteral("Host:"), m_host);
    other->addRow(QStringLiteral("Port:"), m_port);
    other->addRow(QStringLiteral("Password:"), m_password);
    // musicServerEdited enables one of these two lists and disables the other, depending on which
    // server is chosen.
    m_ownFields = { m_musicFolder, m_chooseFolder, m_audioOutput };
    m_otherFields = { m_host, m_port, m_password };

    m_serverMessage = new QLabel;
    m_serverMessage->setWordWrap(true);
    m_serverMessage->setObjectName(QStringLiteral("musicServerMessage"));
    m_applyServer = new QPushButton(QStringLiteral("Apply and Reconnect"));
    m_applyServer->setToolTip(
        QStringLiteral("Quiven starts again on the new music server and reads its library"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_applyServer);

    auto *layout = new QVBoxLayout(m_serverGroup);
    layout->setSpacing(8);
    layout->addWidget(m_ownMpd);
    layout->addLayout(own);
    layout->addWidget(m_otherMpd);
    layout->addLayout(other);
    layout->addWidget(m_serverMessage);
    layout->addLayout(buttons);

    connect(m_chooseFolder, &QPushButton::clicked, this, [this] {
        // The dialog opens at the current folder; cancelling returns an empty string, which is
        // ignored.
        const QString folder = QFileDialog::getExistingDirectory(
            m_window, QStringLiteral("Choose the Music Folder"), m_musicFolder->text());
        if (!folder.isEmpty())
            chooseMusicFolder(folder);
    });
    // One switch emits toggled from both buttons, so musicServerEdited runs twice; it only sets
    // enabled states, so the repeat is harmless.
    for (QRadioButton *button : { m_ownMpd, m_otherMpd })
        connect(button, &QRadioButton::toggled, this, &LCPreferencesController::musicServerEdited);
    connect(m_audioOutput, &QComboBox::activated, this,
            &LCPreferencesController::musicServerEdited);
    for (QLineEdit *field : { m_host, m_password })
        connect(field, &QLineEdit::textEdited, this, &LCPreferencesController::musicServerEdited);
    // valueChanged is also emitted by setValue, which is why loadMusicServer blocks this box's
    // signals.
    connect(m_port, &QSpinBox::valueChanged, this, &LCPreferencesController::musicServerEdited);
    // Pressing Return in the host or password field applies the settings at once.
    connect(m_host, &QLineEdit::returnPressed, this, &LCPreferencesController::applyMusicServer);
    connect(m_password, &QLineEdit::returnPressed, this,
            &LCPreferencesController::applyMusicServer);
    connect(m_applyServer, &QPushButton::clicked, this, &LCPreferencesController::applyMusicServer);
    return m_serverGroup;
}

void LCPreferencesController::loadMusicServer()
{
    const auto &defaults = platform::UserDefaults::standardUserDefaults();
    // Only the port is blocked; the radio buttons' toggled still reaches musicServerEdited, whose
    // effect on the Apply button is undone at the end of this method.
    const QSignalBlocker blockPort(m_port);
    const auto stored = cadra::mpd::storedServerSettings(defaults);
    (stored ? m_otherMpd : m_ownMpd)->setChecked(true);
    // The folder our MPD serves in this run (a --music-dir may have named it), else the one
    // the next run would use.
    QString folder = cadra::mpd::PrivateMpd::musicDirectoryFor({});
    // A running private MPD's folder takes precedence over the computed one.
    if (const auto player = cadra::mpd::Player::shared(); player && player->privateMpd())
        folder = player->privateMpd()->musicDirectory();
    m_musicFolder->setText(folder);
    m_musicFolder->setToolTip(folder);
    m_musicFolder->setCursorPosition(0);
    // The stored output name is turned into an index matching audioOutputItems.
    m_audioOutput->setCurrentIndex(int(cadra::mpd::PrivateMpd::audioOutputNamed(
        defaults.stringForKey(cadra::mpd::PrivateMpd::kAudioOutputKey))));
    m_host->setText(stored ? stored->host : QString());
    // A missing or zero port falls back to 6600.
    m_port->setValue(stored && stored->port ? int(stored->port) : 6600);
    // The field is always left empty; only the placeholder tells whether a password is stored.
    m_password->clear();
    m_password->setPlaceholderText(stored && !stored->password.isEmpty()
                                       ? QStringLiteral("Stored; type to replace")
                                       : QStringLiteral("None"));

    const bool environment = cadra::mpd::Player::environmentNamesMpd();
    // When the environment names an MPD, the whole group is disabled and the message explains why.
    m_serverGroup->setEnabled(!environment);
    m_serverMessage->setText(
        environment ? QStringLiteral("MPD_HOST or MPD_PORT is set: Quiven uses the MPD they name.")
                    : QString());
    musicServerEdited();
    // Nothing has been edited yet after loading, so Apply is turned off again after
    // musicServerEdited enabled it.
    m_applyServer->setEnabled(false);
}

void LCPreferencesController::musicServerEdited()
{
    const bool own = m_ownMpd->isChecked();
    for (QWidget *w : m_ownFields)
        w->setEnabled(own);
    for (QWidget *w : m_otherFields)
        w->setEnabled(!own);
    m_applyServer->setEnabled(true);
}

void LCPreferencesController::chooseMusicFolder(const QString &folder)
{
    // The path is made absolute and cleaned, e.g. "/home/u/Music/../Music/" becomes
    // "/home/u/Music". Choosing a folder also selects Quiven's own MPD.
    m_musicFolder->setText(QDir::cleanPath(QDir(folder).absolutePath()));
    m_musicFolder->setToolTip(m_musicFolder->text());
    m_musicFolder->setCursorPosition(0);
    m_ownMpd->setChecked(true);
    musicServerEdited();
}

bool LCPreferencesController::applyMusicServer()
{
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    // Each refusal shows its reason in the message label and returns false.
    auto refuse = [this](const QString &why) {
        m_serverMessage->setText(why);
        return false;
    };
    if (m_ownMpd->isChecked()) {
        const QString folder = m_musicFolder->text();
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return refuse(QStringLiteral("Choose a music folder that exists."));
        // A folder is refused when configValue gives no value for it.
        if (!cadra::mpd::PrivateMpd::configValue(folder))
            return refuse(QStringLiteral("MPD cannot use a folder whose name holds a line break."));
        defaults.setObject(folder, cadra::mpd::PrivateMpd::kMusicDirectoryKey);
        const int output = m_audioOutput->currentIndex();
        // QList::value gives an empty string for an index outside the list, such as −1.
        defaults.setObject(cadra::mpd::PrivateMpd::audioOutputNames().value(output),
                           cadra::mpd::PrivateMpd::kAudioOutputKey);
        // The other server's settings are overwritten with an empty host, port 0 and no password.
        cadra::mpd::storeServerSettings(defaults, QString(), 0, std::nullopt);
    } else {
        const QString host = m_host->text().trimmed();
        if (host.isEmpty())
            return refuse(QStringLiteral("Type the MPD's host name, address or socket path."));
        // A line break would end the password command early and send the rest as commands.
        if (host.contains(u'\n') || m_password->text().contains(u'\n'))
            return refuse(QStringLiteral("The host and the password cannot hold a line break."));
        // An empty field passes no password at all, rather than an empty string.
        std::optional<QString> password;
        if (!m_password->text().isEmpty())
            password = m_password->text();
        cadra::mpd::storeServerSettings(defaults, host, unsigned(m_port->value()), password);
    }
    // A failed write returns before the controls are reloaded and before the notification is
    // posted.
    if (!defaults.synchronize())
        return refuse(QStringLiteral("The settings file cannot be written."));
    m_password->clear();
    // Reloading shows what was stored and turns Apply off until the next edit.
    loadMusicServer();
    // Posted only after a successful write, so listeners reconnect using the saved settings.
    platform::NotificationCenter::defaultCenter().post(LCMusicServerChanged_NotificationName);
    return true;
}

void LCPreferencesController::addLyricsControls(QVBoxLayout *layout)
{
    m_lyricsFeature = new QCheckBox(QStringLiteral("Show lyrics"));
    m_lyricsFeature->setObjectName(QStringLiteral("lyricsFeature"));
    m_lyricsLrclib = new QCheckBox(QStringLiteral("Look up lyrics on LRCLIB"));
    m_lyricsLrclib->setObjectName(QStringLiteral("lyricsLrclib"));
    m_lyricsPageHost = new QLineEdit;
    m_lyricsPageHost->setObjectName(QStringLiteral("lyricsPageHost"));
    m_lyricsPageHost->setPlaceholderText(QStringLiteral("none"));
    m_lyricsPageHost->setClearButtonEnabled(true);
    m_lyricsPageHostNote = new QLabel;
    m_lyricsPageHostNote->setWordWrap(true);
    m_lyricsPageHostNote->hide();

    auto *lyrics = new QFormLayout;
    lyrics->addRow(QStringLiteral("Lyrics page host:"), m_lyricsPageHost);
    auto *box = new QVBoxLayout;
    box->setSpacing(6);
    box->addWidget(m_lyricsFeature);
    box->addWidget(m_lyricsLrclib);
    box->addLayout(lyrics);
    box->addWidget(m_lyricsPageHostNote);
    layout->addLayout(box);

    connect(m_lyricsFeature, &QCheckBox::clicked, this,
            &LCPreferencesController::changeLyricsFeature);
    connect(m_lyricsLrclib, &QCheckBox::clicked, this,
            &LCPreferencesController::changeLyricsLrclib);
    // editingFinished fires on Return or when the field loses focus.
    connect(m_lyricsPageHost, &QLineEdit::editingFinished, this,
            &LCPreferencesController::changeLyricsPageHost);
}

void LCPreferencesController::loadLyricsControls()
{
    const auto &defaults = platform::UserDefaults::standardUserDefaults();
    m_lyricsFeature->setChecked(defaults.boolForKey(LYRICS_DOSPROMPTFEATURE_K));
    // LRCLIB is asked unless switched off.
    m_lyricsLrclib->setChecked(!defaults.objectForKey(LYRICS_LRCLIB_K).isValid()
                               || defaults.boolForKey(LYRICS_LRCLIB_K));
    // The LRCLIB and page host controls are usable only while lyrics are switched on.
    m_lyricsLrclib->setEnabled(m_lyricsFeature->isChecked());
    m_lyricsPageHost->setText(defaults.stringForKey(LYRICS_PAGEHOST_K));
    m_lyricsPageHost->setEnabled(m_lyricsFeature->isChecked());
    m_lyricsPageHostNote->hide();
}

void LCPreferencesController::changeLyricsFeature()
{
    platform::UserDefaults::standardUserDefaults().setBool(m_lyricsFeature->isChecked(),
                                                           LYRICS_DOSPROMPTFEATURE_K);
    m_lyricsLrclib->setEnabled(m_lyricsFeature->isChecked());
    m_lyricsPageHost->setEnabled(m_lyricsFeature->isChecked());
}

void LCPreferencesController::changeLyricsLrclib()
{
    platform::UserDefaults::standardUserDefaults().setBool(m_lyricsLrclib->isChecked(),
                                                           LYRICS_LRCLIB_K);
}

void LCPreferencesController::changeLyricsPageHost()
{
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    const QString host = m_lyricsPageHost->text().trimmed();
    if (host.isEmpty()) {
        // Clearing the field removes the key instead of storing an empty host.
        defaults.removeObjectForKey(LYRICS_PAGEHOST_K);
        m_lyricsPageHostNote->hide();
        return;
    }
    QString error;
    // On an invalid host, the note shows the error, nothing is stored, and the earlier stored
    // value stays in effect.
    if (!cadra::lyrics::webSourceBase(host, &error).isValid()) {
        m_lyricsPageHostNote->setText(QStringLiteral("Not used: ") + error);
        m_lyricsPageHostNote->show();
        return;
    }
    m_lyricsPageHostNote->hide();
    // The stored value is trimmed, while the field keeps the text as typed.
    defaults.setObject(host, LYRICS_PAGEHOST_K);
}
