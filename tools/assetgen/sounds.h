// The game's eight sounds, synthesized: 8-bit, 11025 Hz, mono, each short
// enough for its place in the sound bank, starting and ending on silence.
// They are balanced to the ear: the loudest 100 ms of each, A-weighted, lies
// near -12 dB full scale, the strike a little above the rest (the check
// holds them within 3 dB of each other).
#pragma once

#include <vector>

namespace assetgen {

std::vector<double> spinLoop();    // s1.wav: the slots and the reel turning (loops)
std::vector<double> winJingle();   // s2.wav
std::vector<double> loseSound();   // s22.wav
std::vector<double> strike();      // ton.wav: the hammer on the pad
std::vector<double> meterLoop();   // bar.wav: the power meter running (loops)
std::vector<double> flightLoop();  // hiko.wav: the plane's propeller (loops)
std::vector<double> diceRattle();  // sai.wav
std::vector<double> click();       // pin.wav

}  // namespace assetgen
