// The game's eight sounds, synthesized: 8-bit, 11025 Hz, mono, each short
// enough for its place in the sound bank.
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
