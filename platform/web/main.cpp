// The program in a web page: the game on the browser backend. It starts once
// the page has loaded the program and its pictures and sounds (packed into
// the site's data file, read by name from the current folder as on the
// desktop).
#include "app/program.h"
#include "platform/web/web_application.h"

int main()
{
    platform::web::WebApplication app;
    return picotam::runProgram(app);
}
