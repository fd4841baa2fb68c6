// Verifies a folder of generated assets against what the game relies on.
#pragma once

#include <QString>

namespace assetgen {

// Prints every problem found to stderr; returns the number of problems.
int checkAssets(const QString& dir);

}  // namespace assetgen
