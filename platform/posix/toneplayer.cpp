/*
 * Plays the beep wave by piping it to aplay's standard input. It falls back to the Qt beep when
 * aplay or /dev/snd is missing, or when aplay fails to start.
 */
#include "toneplayer.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <cstdint>

void TonePlayer::Play() {
  // One signal at a time; receptions closer together than the tones share it.
  if (player != nullptr) return;
  const QString aplay = QStandardPaths::findExecutable(QStringLiteral("aplay"));
  if (aplay.isEmpty() || !QFile::exists(QStringLiteral("/dev/snd"))) {
    QApplication::beep();
    return;
  }
  player = new QProcess(this);
  // player is cleared once aplay exits, so the next Play can start a new one.
  connect(player, &QProcess::finished, this, [this] {
    player->deleteLater();
    player = nullptr;
  });
  connect(player, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    player->deleteLater();
    player = nullptr;
    QApplication::beep();
  });
  player->start(aplay, {QStringLiteral("-q"), QStringLiteral("-")});
  player->write(BeepWave());
  player->closeWriteChannel();
}
