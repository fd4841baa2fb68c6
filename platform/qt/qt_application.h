// The application of the real backend: Qt's event loop and widgets, SDL
// audio, the steady clock and a Mersenne Twister.
//
// Ending the program: a close of the main window that the game allows, an
// end request by SIGINT, SIGTERM or SIGHUP, or terminate(), all go the same way:
// the game's onClose runs, the application counts as terminated, the sound
// is shut down and the event loop is told to end (QCoreApplication::exit).
// From then on every wait returns at once; run() returns when the handlers
// under way have returned. An end request goes ahead even while the window
// is disabled or has no close box.
//
// Recording and replay (picotam --record, --replay; docs/recording.md): a
// game is taken down as the headless backend takes one down, every input
// and tick as it reaches the game and every draw and clock read. A replay
// hands them back in the waits they came in, on a virtual clock: paced by
// the wall clock for a watcher, or as fast as it can (time jumps to the next
// event) for a log. Its timers are the shared due-timer queue's.
//
// Error boxes: on the "offscreen" and "minimal" platforms, or when the
// environment has PICOTAM_NO_ERROR_BOX set, showError() writes the message
// to stderr only (a modal box there could never be closed). Otherwise it
// writes it to stderr and shows the box.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/qt/qt_form.h"
#include "platform/qt/sdl_sound.h"
#include "platform/recording.h"

namespace platform::qt {

class QtApplication : public Application {
public:
    // argc must outlive the application (Qt keeps a reference to it).
    QtApplication(int& argc, char** argv);
    ~QtApplication() override;
    QtApplication(const QtApplication&) = delete;
    QtApplication& operator=(const QtApplication&) = delete;

    void setTitle(const std::string& title) override;
    const std::string& title() const override { return title_; }
    Form& mainForm() override { return *form_; }

    void showSplash(const Surface& picture) override;
    void releaseSplash() override;

    int run() override;
    void processEvents() override;
    void waitForEvents(Millis deadline) override;
    bool terminated() const override { return terminated_; }
    void terminate() override;

    void showError(const std::string& message) override;

    Millis now() override;
    void randomize() override;
    int random(int n, int use) override;

    SoundPlayer& sound() override;

    // --- recording and replay ---------------------------------------------
    // From now on, takes down what reaches the game.
    void record();
    const recording::Recorder* recorder() const { return recorder_.get(); }
    // Plays the recorded game back (called before the game makes its
    // window's timers): its input, ticks, draws and clock. paced: at the
    // recording's own speed, and at its end the window shows the last
    // picture until it is closed; otherwise as fast as it can, and the
    // window closes at the end. Where the game does otherwise,
    // recording::Diverged is thrown out of the wait, draw or clock read (and
    // out of run()).
    void replay(std::vector<recording::Event> events, bool paced);
    bool replaying() const { return replayer_ != nullptr; }
    // A replay's log (recording::logLine, soundLine) of every present and
    // sound request from now on.
    void keepLog();
    const std::vector<std::string>& log() const;

    // For tests.
    QtForm& qtForm() { return *form_; }
    SdlSoundPlayer& sdlSound() { return sound_; }
    QWidget* splash() const { return splash_.data(); }
    // Whether showError() shows a box on this platform.
    static bool errorBoxShown();

private:
    // The sound player the game is handed while a log is kept: logs each
    // request, and passes it on unless the replay runs faster than sound.
    class LoggedSound final : public SoundPlayer {
    public:
        explicit LoggedSound(QtApplication& app) : app_(app) { }
        void playOnce(const std::uint8_t* image, std::size_t size) override;
        void playLoop(const std::uint8_t* image, std::size_t size) override;
        void stop(const std::uint8_t* image) override;
        void shutdown() override { app_.sound_.shutdown(); }

    private:
        // Logs the request; whether the voice is to play it too.
        bool take(std::string_view kind, const std::uint8_t* image, std::size_t size);
        QtApplication& app_;
    };

    void ended();
    // The steady clock since start-up, as the backend itself reads it.
    Millis wallClock() const;
    // The game's time as a recording or a replay has it: the replay's
    // virtual clock, or the time of the last input, tick or clock read
    // taken down.
    Millis gameClock() const { return replayer_ ? replayNow_ : recordNow_; }
    // In a replay: delivers what the open wait delivered in the recording.
    bool replayWait();
    void deliver(const recording::Event& event);
    // A paced replay rests (the window's own events handled meanwhile)
    // until the wall clock reaches the virtual time at.
    void paceTo(Millis at);
    // The recording is over: a fast replay ends, a paced one keeps the last
    // picture until the watcher closes the window.
    void recordingEnded();
    int runReplay();
    void installEndRequestHandlers();
    void removeEndRequestHandlers();

    std::unique_ptr<QApplication> qapp_;
    std::string title_;
    std::unique_ptr<QtForm> form_;
    SdlSoundPlayer sound_;
    std::mt19937 random_;
    std::chrono::steady_clock::time_point origin_;
    QTimer wakeUp_;
    QPointer<QWidget> splash_;
    QPointer<QWidget> releasedSplash_;
    std::unique_ptr<QSocketNotifier> endRequests_;
    std::unique_ptr<QAbstractNativeEventFilter> windowDestroyed_;
    bool terminated_ = false;

    std::unique_ptr<recording::Recorder> recorder_;
    Millis recordNow_ = 0;
    std::unique_ptr<recording::Replayer> replayer_;
    bool paced_ = false;
    Millis replayNow_ = 0;
    std::unique_ptr<recording::Log> log_;
    LoggedSound loggedSound_{*this};
    // PICOTAM_TEST_PLANT=late-tick: the replay's first tick comes an
    // interval late (a fault for the replay tests to find).
    bool plantedLateTick_ = false;
};

}  // namespace platform::qt
