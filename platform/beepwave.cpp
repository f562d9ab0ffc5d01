/*
 * Builds a short two-tone beep as an in-memory WAV file: unsigned 8-bit mono PCM at 8000 samples a
 * second, with the header written little-endian.
 */
#include <cmath>
#include <cstdint>

#include "toneplayer.h"

QByteArray BeepWave() {
  constexpr int kRate = 8000;
  QByteArray samples;
  const auto tone = [&](double frequency, int milliseconds) {
    // 400 Hz for 100 ms gives 800 samples; 800 Hz for 50 ms adds 400 more.
    const int count = kRate * milliseconds / 1000;
    for (int i = 0; i < count; ++i) {
      const double value = std::sin(2.0 * M_PI * frequency * i / kRate);
      // Centred on 128, which is silence in 8-bit PCM, and swinging 100 either way, the values
      // stay within 28..228.
      samples.append(static_cast<char>(static_cast<unsigned char>(128 + 100 * value)));
    }
  };
  tone(400, 100);
  tone(800, 50);
  QByteArray wave;
  const auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wave.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto put16 = [&](std::uint16_t v) {
    wave.append(static_cast<char>(v & 0xFF));
    wave.append(static_cast<char>(v >> 8));
  };
  wave.append("RIFF");
  put32(36 + static_cast<std::uint32_t>(samples.size()));
  wave.append("WAVEfmt ");
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(kRate);
  put32(kRate);
  put16(1);
  put16(8);
  wave.append("data");
  put32(static_cast<std::uint32_t>(samples.size()));
  wave.append(samples);
  return wave;
}
