// Verifies a folder of generated assets against what the game relies on.
#pragma once

#include <QString>

#include <vector>

namespace assetgen {

// Prints every problem found to stderr; returns the number of problems.
int checkAssets(const QString& dir);

// How loud a sound is to the ear, in dB full scale: the loudest 100 ms of
// its A-weighted signal, as RMS (a full-scale 1 kHz sine reads -3 dB).
// samples are in -1..1 at `rate` Hz; a loop is measured as it plays, over
// and over, a sound played once with silence before and after.
double shortTermLoudness(const std::vector<double>& samples, int rate, bool loops);

// The share of a sound's energy at frequencies above hz, 0..1 (the constant
// part left out).
double energyShareAbove(const std::vector<double>& samples, int rate, double hz);

// The peak of a sound as a device plays it, in dB full scale: the largest
// sample of the sound converted to 44.1 kHz and to 48 kHz by the game's own
// resampler, which shows the overshoot a steep onset makes between the
// file's samples.
double truePeak(const std::vector<double>& samples, int rate);

}  // namespace assetgen
