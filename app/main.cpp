#include <iostream>

#include "app/command_line.h"
#include "app/program.h"
#include "platform/qt/qt_application.h"

int main(int argc, char** argv)
{
    // Answered before Qt starts: no display is needed for them.
    if (const auto status = picotam::answerCommandLine(argc, argv, std::cout, std::cerr))
        return *status;
    platform::qt::QtApplication app(argc, argv);
    return picotam::runProgram(app);
}
