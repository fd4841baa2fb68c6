// The program in a web page: the game on the browser backend. It starts once
// the page has loaded the program and its pictures and sounds (unpacked into
// the current folder, where the game reads them by name as on the desktop).
#include "app/program.h"
#include "platform/web/web_application.h"
#ifdef PICOTAM_WEB_HOOK
#include "platform/web/test_hook.h"
#endif

int main()
{
    platform::web::WebApplication app;
#ifdef PICOTAM_WEB_HOOK
    // The hooked build (tests): a recording it cannot read, or a replay that
    // parts from its recording, ends the program with the reason, for the
    // test to read.
    try {
        platform::web::testHook().start();
        return picotam::runProgram(app);
    } catch (const platform::recording::FormatError& error) {
        platform::web::TestHook::failed(error.what());
    } catch (const platform::recording::Diverged& error) {
        platform::web::TestHook::failed(error.what());
    }
    return 1;
#else
    return picotam::runProgram(app);
#endif
}
