#include "app/program.h"

#include "app/form1.h"

namespace picotam {

int runProgram(platform::Application& app)
{
    app.setTitle("ピコタム");
    TForm1 form(app);
    try {
        form.FormCreate();
    } catch (const platform::FileError& error) {
        app.releaseSplash();
        app.showError(error.what());
        return 1;
    }
    return app.run();
}

}  // namespace picotam
