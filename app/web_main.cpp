// The program in a web page: the game on the browser backend. It starts once
// the page has loaded the program and its pictures and sounds (unpacked into
// the current folder, where the game reads them by name as on the desktop).
#include "app/program.h"
#include "platform/web/web_application.h"

int main()
{
    platform::web::WebApplication app;
    return picotam::runProgram(app);
}
