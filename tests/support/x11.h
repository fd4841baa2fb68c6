// A virtual X server of a test's own, and the X properties of windows on it
// read as a window manager reads them (xprop, xdotool).
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Xvfb for the life of the object; DISPLAY names it meanwhile.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return display_; }
    // Stops the server (SIGSTOP) and lets it go on: stopped, it still takes
    // connections (the kernel queues them) and never answers.
    void freeze() const;
    void thaw() const;
    // Whether the server still runs, and what it wrote on stderr.
    std::string report() const;

private:
    void start();
    void stop();

    pid_t pid_ = -1;
    std::string log_;
    std::string display_;
    std::string previous_;
};

// What a shell command wrote on standard output.
std::string commandOutput(const std::string& command);
// One property of a window as xprop prints it, without name and type:
// `"ピコタム Ver1.2"` or `"a", "b"`; empty if the window lacks it.
std::string windowProperty(unsigned long window, const std::string& name);
// The sizes of the pictures in a window's _NET_WM_ICON.
std::vector<std::pair<int, int>> windowIconSizes(unsigned long window);
// The mapped normal window (not the splash) of process pid, or 0 once
// `seconds` have passed without one or the process has ended.
unsigned long mainWindowOf(pid_t pid, int seconds = 30);

}  // namespace testsupport
