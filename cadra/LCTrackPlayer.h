#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAudioOutput;
class QMediaPlayer;
class LCiTunesTrack;

// Plays a library item's file in process, without the player application. One item at a
// time; a new one replaces it. Main thread only.
class LCTrackPlayer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCTrackPlayer)

public:
    using Action = std::function<void()>;

    // The process-wide player, made on first use and owned by the application object.
    [[nodiscard]] static LCTrackPlayer *sharedPlayer();

    // Registers itself as the process-wide player.
    explicit LCTrackPlayer(QObject *parent = nullptr);
    ~LCTrackPlayer() override;

    // Pauses what plays and plays the track's file from its start. A track without a file
    // on this machine, a file outside the music folder, or one that is missing or cannot be
    // read is logged and nothing plays (false).
    bool playTrack(const LCiTunesTrack &track);
    // The item reached its end: runs trackEndedAction while the delegate lives.
    void playerItemDidReachEnd();
    // Playing at normal speed or faster; a slowed playback does not count.
    [[nodiscard]] bool isPlaying() const;
    void playPause();

    [[nodiscard]] QObject *delegate() const { return m_delegate; }
    void setDelegate(QObject *delegate) { m_delegate = delegate; }
    [[nodiscard]] const Action &trackEndedAction() const { return m_trackEndedAction; }
    void setTrackEndedAction(Action action) { m_trackEndedAction = std::move(action); }
    // Null until a track has played.
    [[nodiscard]] QMediaPlayer *player() const { return m_player; }

private:
    QPointer<QObject> m_delegate;
    Action m_trackEndedAction;
    QMediaPlayer *m_player = nullptr; // child of this object
    QAudioOutput *m_audioOutput = nullptr; // child of m_player
};
