#include <QFile>
#include <QImage>
#include <QSaveFile>

#include <iostream>
#include <string>

#include "app/command_line.h"
#include "app/program.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/startup_watchdog.h"
#include "platform/recording.h"

namespace {

namespace recording = platform::recording;

// The whole of a file, written in one go: a file that cannot be written
// leaves what was there before. Empty on success, else why not.
std::string writeFile(const std::string& name, const std::string& text)
{
    QSaveFile file(QString::fromStdString(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !file.commit())
        return file.errorString().toStdString();
    return {};
}

// Said on standard error and in the error box, as start-up's errors are.
int failed(platform::Application& app, const std::string& message)
{
    app.releaseSplash();
    app.showError(message);
    return 1;
}

// What the game was taken down or played back into: the recording, the log
// and the picture, each where the command line said.
int writeSession(platform::qt::QtApplication& app, const picotam::Session& session)
{
    int status = 0;
    const auto write = [&](const std::string& name, const std::string& text, const char* what) {
        if (const std::string why = writeFile(name, text); !why.empty())
            status = failed(app, "picotam: the " + std::string(what) + " cannot be written to " + name + ": " + why);
    };
    if (!session.record.empty())
        write(session.record, recording::write(app.recorder()->events()), "recording");
    if (!session.log.empty()) {
        std::string text;
        for (const std::string& line : app.log())
            text += line + "\n";
        write(session.log, text, "log");
    }
    if (!session.picture.empty()) {
        const QImage& picture = app.qtForm().keptPicture();
        if (picture.isNull())
            status = failed(app, "picotam: the replay showed fewer than " + std::to_string(session.pictureFrame) +
                                     " pictures; " + session.picture + " is not written");
        else if (!picture.save(QString::fromStdString(session.picture), "PNG"))
            status = failed(app, "picotam: the picture cannot be written to " + session.picture);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // Answered before Qt starts: no display is needed for them.
    picotam::Session session;
    if (const auto status = picotam::answerCommandLine(argc, argv, std::cout, std::cerr, session))
        return *status;
    // A start-up that stalls (a display or a sound server that never
    // answers) ends with a message instead of hanging for ever.
    platform::qt::armStartupWatchdog();
    platform::qt::QtApplication app(argc, argv);
    if (session.record.empty() && session.replay.empty())
        return picotam::runProgram(app);

    app.setTitle("ピコタム");  // the error box's caption
    if (!session.replay.empty()) {
        QFile file(QString::fromStdString(session.replay));
        if (!file.open(QIODevice::ReadOnly))
            return failed(app, "picotam: the recording " + session.replay +
                                   " cannot be read: " + file.errorString().toStdString());
        try {
            app.replay(recording::read(file.readAll().toStdString()), session.paced());
        } catch (const recording::FormatError& error) {
            return failed(app, "picotam: " + session.replay + " is refused: " + error.what());
        }
        if (session.pictureFrame > 0)
            app.qtForm().keepPicture(session.pictureFrame);
    } else {
        // A file that cannot be written is said before the game, not after it.
        if (const std::string why = writeFile(session.record, recording::write({})); !why.empty())
            return failed(app, "picotam: the recording cannot be written to " + session.record + ": " + why);
        app.record();
    }
    if (!session.log.empty())
        app.keepLog();

    int status = 0;
    try {
        status = picotam::runProgram(app);
    } catch (const recording::Diverged& error) {
        // The log up to there is written all the same: it shows where.
        status = failed(app, "picotam: the replay of " + session.replay + " parts from the recording: " + error.what());
    }
    const int written = writeSession(app, session);
    return status != 0 ? status : written;
}
