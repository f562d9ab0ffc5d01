#pragma once

#include <QByteArray>
#include <QObject>

class QProcess;

// Two tones, 400 Hz for 100 ms then 800 Hz for 50 ms, as a WAV file.
QByteArray BeepWave();

// The two tones on the sound device (through aplay on Linux, the system's
// player on Windows), or the desktop's bell where there is none. Never
// waits: one signal at a time, and receptions closer together share it.
class TonePlayer : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  void Play();

 private:
  QProcess* player = nullptr;
};
