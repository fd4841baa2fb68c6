#pragma once

#include "platform/platform.h"

namespace picotam {

// The program: sets the title, creates the main window (start-up reads every
// picture and sound) and runs the event loop. A picture that cannot be read
// is reported in the error box and ends the program with status 1.
int runProgram(platform::Application& app);

}  // namespace picotam
