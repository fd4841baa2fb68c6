#include "app/program.h"
#include "platform/qt/qt_application.h"

int main(int argc, char** argv)
{
    platform::qt::QtApplication app(argc, argv);
    return picotam::runProgram(app);
}
