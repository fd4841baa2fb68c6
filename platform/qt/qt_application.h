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

#include "platform/platform.h"
#include "platform/qt/qt_form.h"
#include "platform/qt/sdl_sound.h"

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

    SoundPlayer& sound() override { return sound_; }

    // For tests.
    QtForm& qtForm() { return *form_; }
    SdlSoundPlayer& sdlSound() { return sound_; }
    QWidget* splash() const { return splash_.data(); }
    // Whether showError() shows a box on this platform.
    static bool errorBoxShown();

private:
    void ended();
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
};

}  // namespace platform::qt
