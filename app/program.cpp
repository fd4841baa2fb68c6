#include "app/program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/form1.h"

namespace picotam {

namespace {

// The error box says it in the game's words; standard error also gets what
// really went wrong, when it is known.
int startUpFailed(platform::Application& app, const std::string& message, const std::string& reason)
{
    if (!reason.empty())
        std::fprintf(stderr, "picotam: %s\n", reason.c_str());
    app.releaseSplash();
    app.showError(message);
    return 1;
}

}  // namespace

int runProgram(platform::Application& app)
{
    app.setTitle("ピコタム");
    // Start-up: the window, then every picture and sound. Memory running out
    // on the way ends it in the error box as well, never in an abort: nearly
    // all of start-up is reading pictures, and the game has no other words
    // for a picture it could not read.
    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>(app);
        form->FormCreate();
    } catch (const platform::FileError& error) {
        return startUpFailed(app, error.what(), error.reason());
    } catch (const std::bad_alloc&) {
        return startUpFailed(app, platform::invalidBitmapMessage(), std::strerror(ENOMEM));
    }
    return app.run();
}

}  // namespace picotam
