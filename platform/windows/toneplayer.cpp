#include "toneplayer.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

void TonePlayer::Play() {
  // Played from memory without waiting; a new signal cuts the one before.
  static const QByteArray wave = BeepWave();
  PlaySoundW(reinterpret_cast<LPCWSTR>(wave.constData()), nullptr,
             SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}
