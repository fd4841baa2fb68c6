#include <iostream>

#include "app/command_line.h"
#include "app/program.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/startup_watchdog.h"

int main(int argc, char** argv)
{
    // Answered before Qt starts: no display is needed for them.
    if (const auto status = picotam::answerCommandLine(argc, argv, std::cout, std::cerr))
        return *status;
    // A start-up that stalls (a display or a sound server that never
    // answers) ends with a message instead of hanging for ever.
    platform::qt::armStartupWatchdog();
    platform::qt::QtApplication app(argc, argv);
    return picotam::runProgram(app);
}
