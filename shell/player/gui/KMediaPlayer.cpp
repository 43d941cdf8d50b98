#include "shell/player/gui/KMediaPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

#include "core/files/Utils_file.h"
#include "platform/KFpuGuard.h"
#include "shell/player/gui/KQtSupport.h"

namespace kv {

TMediaPlayerForm::TMediaPlayerForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MediaPlayerForm"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(326, 88);
}

TMediaPlayerForm::~TMediaPlayerForm() = default;

void TMediaPlayerForm::EnsurePlayer()
{
    // Made at the first use: most runs play nothing.
    if (player_) return;
    // Qt's GStreamer backend crashes where GStreamer's base plugins are
    // missing; the FFmpeg backend needs nothing more. A backend chosen by
    // the user's environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    player_ = new QMediaPlayer(this);
    audio_ = new QAudioOutput(this);
    player_->setAudioOutput(audio_);
    connect(player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
        if (s == QMediaPlayer::StoppedState) StoppedPlaying();
    });
}

bool TMediaPlayerForm::Open(const std::string& path)
{
    TFpuGuard guard; // the media libraries
    const QFileInfo info(QString::fromStdString(OsFileName(path)));
    if (!info.isFile()) return false;
    EnsurePlayer();
    file_ = path;
    player_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    return true;
}

void TMediaPlayerForm::Play()
{
    TFpuGuard guard; // the media libraries
    if (player_) player_->play();
}

void TMediaPlayerForm::Stop()
{
    TFpuGuard guard; // the media libraries
    if (player_) player_->stop();
}

void TMediaPlayerForm::Close()
{
    TFpuGuard guard; // the media libraries
    if (!player_) return;
    player_->stop();
    player_->setSource(QUrl());
    file_.clear();
}

bool TMediaPlayerForm::IsPlaying() const
{
    return player_ && player_->playbackState() == QMediaPlayer::PlayingState;
}

} // namespace kv
