#pragma once
// The media-player window that the language's media commands use: one
// player that opens a file (or a device), plays and stops it, and a mark
// that is set while it plays for a program and cleared when the player says
// that it stopped.
#include <QWidget>

#include <memory>
#include <string>

class QAudioOutput;
class QMediaPlayer;

namespace kv {

class TMediaPlayerForm : public QWidget {
public:
    explicit TMediaPlayerForm(QWidget* parent = nullptr);
    ~TMediaPlayerForm() override;

    // Loads a file; false when it does not exist.
    bool Open(const std::string& path);
    void Play();
    void Stop();
    void Close();
    bool IsPlaying() const;
    std::string FileName() const { return file_; }
    // Set by the media commands while the player plays for a program.
    bool PlayingMark = false;
    // The player said that it stopped (its notification).
    void StoppedPlaying() { PlayingMark = false; }

private:
    void EnsurePlayer();
    QMediaPlayer* player_ = nullptr;
    QAudioOutput* audio_ = nullptr;
    std::string file_;
};

} // namespace kv
