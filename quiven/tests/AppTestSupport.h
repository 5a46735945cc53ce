#pragma once

#include "app/LCAppDelegate.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdPlayer.h"
#include "theme/TBThemeFile.h"

#include <platform/UserDefaults.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>
#include <memory>

// Runs the event loop until the condition holds or the time is up; answers the condition.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Lets the event loop run for a while (delayed calls due in that time run).
inline void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

// Throw-away settings (a file of this test's own) and a theme chosen by the test, for the
// life of one test; the theme is unloaded afterwards.
class ScopedSettings {
public:
    explicit ScopedSettings(bool dark = false)
    {
        useDefaultsFile();
        TBThemeFile::setThemeDirectory({});
        TBThemeFile::setAppearanceIsDarkProvider([dark] { return dark; });
        TBThemeFile::forgetThemeDict();
    }
    ~ScopedSettings()
    {
        TBThemeFile::setThemeForThisRun({});
        TBThemeFile::setAppearanceIsDarkProvider(nullptr);
        TBThemeFile::forgetThemeDict();
        platform::UserDefaults::setStandardUserDefaults(nullptr);
    }
    ScopedSettings(const ScopedSettings &) = delete;
    ScopedSettings &operator=(const ScopedSettings &) = delete;

    // A fresh standard-defaults object over the same file: what the next launch reads.
    void relaunchDefaults()
    {
        platform::UserDefaults::standardUserDefaults().synchronize();
        useDefaultsFile();
    }
    [[nodiscard]] platform::UserDefaults &defaults() const
    {
        return platform::UserDefaults::standardUserDefaults();
    }

private:
    void useDefaultsFile()
    {
        platform::UserDefaults::setStandardUserDefaults(std::make_unique<platform::UserDefaults>(
            m_dir.filePath(QStringLiteral("defaults.conf"))));
    }
    QTemporaryDir m_dir;
};

// An application controller whose termination only records that it happened.
struct TestDelegate {
    explicit TestDelegate(LCAppDelegate::Options options = {})
        : delegate(std::make_unique<LCAppDelegate>(std::move(options)))
    {
        delegate->setTerminator([this] { ++terminations; });
    }
    LCAppDelegate *operator->() const { return delegate.get(); }

    std::unique_ptr<LCAppDelegate> delegate;
    int terminations = 0;
};

// Launches the application controller as main() does, on the MPD at `settings` (the player
// made and shared, the library loaded), and waits until the library is shown and its track
// lookup is filled. `beforeLaunch` sees the library first (to give it a clock, say). The
// library, or none (with a test failure saying why).
inline std::shared_ptr<LCiTunesPlaylist>
launchOnMpd(TestDelegate &app, const cadra::mpd::ConnectionSettings &settings,
            const std::function<void(LCiTunesPlaylist &)> &beforeLaunch = {})
{
    bool shown = false;
    QObject::connect(app.delegate.get(), &LCAppDelegate::libraryShown, app.delegate.get(),
                     [&shown] { shown = true; });
    cadra::mpd::PlayerOptions playerOptions;
    playerOptions.settings = settings;
    cadra::mpd::Player::setShared(cadra::mpd::Player::create(playerOptions));
    auto library = LCiTunesPlaylist::initWithITunesPlaylist(
        LCiTunesPlaylist::applescriptITunesPlaylist(), settings);
    if (beforeLaunch)
        beforeLaunch(*library);
    app->awakeFromNib();
    app->applicationDidFinishLaunching();
    if (!waitUntil([&] { return shown || app->currentAlert(); }, 30000) || !shown) {
        ADD_FAILURE() << "the library was not shown";
        return nullptr;
    }
    if (!waitUntil([&] { return !library->sbIDs().isEmpty(); }, 20000)) {
        ADD_FAILURE() << "the track lookup stayed empty";
        return nullptr;
    }
    return library;
}
