#include "platform/qt/qt_application.h"

#include "platform/qt/qt_icons.h"
#include "platform/qt/startup_watchdog.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cxxabi.h>
#include <xcb/xcb.h>
// The keyboard extension's C header names two fields `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <iterator>
#include <new>
#include <typeinfo>
#include <vector>

namespace platform::qt {

namespace {

// ------------------------------------------------------------ end requests
//
// SIGINT, SIGTERM and SIGHUP (a launcher's terminal closing) only write a
// byte into a pipe; the event loop reads it and ends the program from there,
// with the same clean end as a close.

int endPipe[2] = {-1, -1};
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(kEndSignals)];

// Puts back what each end request did before this program's handlers.
void restoreEndSignals()
{
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
        sigaction(kEndSignals[i], &previousActions[i], nullptr);
}

extern "C" void onEndSignal(int signal)
{
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(endPipe[1], &byte, 1);
    errno = saved;
}

// Whether an application object reads the pipe.
bool endPipeClaimed = false;

// Catches the end requests into the pipe. Runs before Qt starts up, which
// can take a while, so that a request during it is not lost: the byte waits
// in the pipe until the event loop reads it.
bool catchEndRequests()
{
    if (endPipe[0] >= 0)
        return true;  // caught already
    if (::pipe2(endPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        endPipe[0] = endPipe[1] = -1;
        return false;
    }
    struct sigaction action { };
    action.sa_handler = &onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
        sigaction(kEndSignals[i], &action, &previousActions[i]);
    return true;
}

// ------------------------------------------------------------------ splash

class SplashWindow : public QWidget {
public:
    explicit SplashWindow(const QImage& picture)
        : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), picture_(picture)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(picture_.size().expandedTo(QSize(1, 1)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), picture_);
    }

private:
    QImage picture_;
};

// The name the desktop knows the game by. The desktop entry is
// PICOTAM_APP_ID.desktop; docks, task switchers and window managers link a
// window to it (and to its icon) through the Wayland app id, which Qt takes
// from the desktop file name, and through WM_CLASS on X11, whose class Qt
// takes from the application name and whose instance from RESOURCE_NAME (the
// program's file name otherwise). A RESOURCE_NAME of the player's own stays.
// Set before the application object exists, so the splash carries it too.
void identifyApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral(PICOTAM_APP_ID));
    QGuiApplication::setDesktopFileName(QStringLiteral(PICOTAM_APP_ID));
    ::setenv("RESOURCE_NAME", PICOTAM_APP_ID, 0);
    // The menu bar stays in the window, as the board's layout expects. Said
    // before any menu bar exists, so that none asks the session bus for a
    // global menu it would not use.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
}

// ------------------------------------------------------- the window system

// Ends the program before any window: one line on stderr, status 1.
[[noreturn]] void cannotOpenAWindow(const QString& why)
{
    std::fprintf(stderr, "picotam: cannot open a window: %s\n", why.trimmed().toLocal8Bit().constData());
    std::fflush(stderr);
    ::_exit(1);
}

// -------------------------------------------------------- memory running out
//
// An allocation that fails where no handler waits for it (in the toolkit's
// own code, before main, in the error box) ends the program with a line that
// names memory and status 1, not with an abort. Installed before the
// program's other static objects are made.

std::terminate_handler previousTerminate = nullptr;

[[noreturn]] void onTerminate()
{
    // The type of the exception under way, asked without rethrowing it: a
    // rethrow allocates.
    const std::type_info* thrown = abi::__cxa_current_exception_type();
    if (thrown != nullptr && (*thrown == typeid(std::bad_alloc) || *thrown == typeid(std::bad_array_new_length))) {
        constexpr char kSaid[] = "picotam: the game ran out of memory (Cannot allocate memory)\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
        ::_exit(1);
    }
    if (previousTerminate != nullptr)
        previousTerminate();
    std::abort();
}

__attribute__((constructor(101))) void catchOutOfMemory() { previousTerminate = std::set_terminate(&onTerminate); }

// The least address space the game starts in, with room to spare: Qt, the
// sound library and the pictures take about 125 MB of it. With less, the
// toolkit cannot start its threads and then waited for ever on work handed
// to them, or crashed when an allocation of its own failed; the game says
// so instead, before Qt starts.
constexpr rlim_t kLeastAddressSpace = rlim_t(160) << 20;

// A memory limit (resource) below least ends start-up with a message that
// names it (what).
void checkMemoryLimit(decltype(RLIMIT_AS) resource, rlim_t least, const char* what)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= least)
        return;
    cannotOpenAWindow(QStringLiteral("the %1 is limited to %2 MiB, and the game needs at least %3 MiB")
                          .arg(QLatin1String(what))
                          .arg(limit.rlim_cur >> 20)
                          .arg(least >> 20));
}

void checkAddressSpace() { checkMemoryLimit(RLIMIT_AS, kLeastAddressSpace, "address space"); }

// The least data segment (heap and every private writable mapping, thread
// stacks included) the game starts in: under X11 it reaches the first paint
// with 30 MiB, and the sound's threads take 8 MiB of stack each. With less,
// Qt could start no thread, or crashed when an allocation of its own failed.
constexpr rlim_t kLeastDataSegment = rlim_t(64) << 20;

void checkDataSegment() { checkMemoryLimit(RLIMIT_DATA, kLeastDataSegment, "data segment"); }

// The least number of files the game may have open at once: the toolkit and
// the window take 10 to reach the first paint, the sound through a sound
// server 22 in all, and a screen reader's bus a few more. With fewer, Qt
// blamed a missing platform plugin, or the sound library gave up in silence.
constexpr rlim_t kLeastDescriptors = 32;

void checkDescriptors()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY ||
        files.rlim_cur >= kLeastDescriptors)
        return;
    cannotOpenAWindow(QStringLiteral("only %1 files can be open at once (ulimit -n), and the game needs at least %2")
                          .arg(qulonglong(files.rlim_cur))
                          .arg(qulonglong(kLeastDescriptors)));
}

// Qt talks to the session bus (accessibility) and the X server through
// threads of its own, and its main thread waits on them: in a process that
// cannot start a thread (a per-user process limit used up) start-up would
// wait for ever. One thread is tried first; if it cannot start, the game
// says so before Qt starts.
void checkThreads()
{
    pthread_t thread{};
    const int error = ::pthread_create(
        &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
    if (error == 0) {
        ::pthread_join(thread, nullptr);
        return;
    }
    cannotOpenAWindow(QStringLiteral("no thread can be started (%1), and the toolkit needs threads")
                          .arg(QString::fromLocal8Bit(std::strerror(error))));
}

// A scale factor Qt cannot work with (0, negative, not a number) or one that
// makes a window no screen holds is not passed on to Qt: Qt would make a
// window of 32767 pixels and flood stderr. From a quarter of the board's
// size (still a window) to eight times it (2560 x 2880).
constexpr double kMinScaleFactor = 0.25;
constexpr double kMaxScaleFactor = 8;

void checkScaleFactor()
{
    const QByteArray value = qgetenv("QT_SCALE_FACTOR");
    if (value.isEmpty())
        return;
    bool number = false;
    const double scale = value.toDouble(&number);
    if (!number || !std::isfinite(scale) || scale <= 0) {
        std::fprintf(stderr, "picotam: QT_SCALE_FACTOR=%s is not a scale (a number above 0, such as 2): ignored\n",
                     value.constData());
        qunsetenv("QT_SCALE_FACTOR");
    } else if (scale < kMinScaleFactor || scale > kMaxScaleFactor) {
        const double used = std::clamp(scale, kMinScaleFactor, kMaxScaleFactor);
        std::fprintf(stderr, "picotam: QT_SCALE_FACTOR=%s is out of reach (%g to %g): %g is used\n", value.constData(),
                     kMinScaleFactor, kMaxScaleFactor, used);
        qputenv("QT_SCALE_FACTOR", QByteArray::number(used));
    }
}

// While Qt starts, its complaints about the window system are held back:
// if it cannot start (no display, a platform name it does not know, a device
// that is missing) it would abort the program after several lines about
// plugins and reinstalling; it ends here with the first complaint instead.
// If it starts, the complaints held back are passed on.
struct HeldMessage {
    QtMsgType type;
    QString category;
    QString text;
};
QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage>* heldMessages = nullptr;

void holdPlatformMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const QString category = QString::fromLatin1(context.category != nullptr ? context.category : "");
    if (type == QtFatalMsg) {
        QString why = text.section(QLatin1Char('\n'), 0, 0);
        for (const HeldMessage& held : *heldMessages) {
            if (held.type != QtDebugMsg && held.type != QtInfoMsg) {
                why = held.text;
                break;
            }
        }
        const QString asked = qEnvironmentVariable("QT_QPA_PLATFORM");
        const bool desktop =
            asked.isEmpty() || asked.startsWith(QLatin1String("xcb")) || asked.startsWith(QLatin1String("wayland"));
        if (desktop && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            why = why.trimmed() + QStringLiteral(" (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        cannotOpenAWindow(why);
    }
    if (category.startsWith(QLatin1String("qt.qpa"))) {
        heldMessages->push_back({type, category, text});
        return;
    }
    previousHandler(type, context, text);
}

// Qt falls back to a platform without any window ("xcb;offscreen") when the
// display cannot be opened: a game nobody can see would run for ever. Such a
// platform is only for tests, which ask for it by name.
void requireAWindow()
{
    const QString name = QGuiApplication::platformName();
    const QString asked = qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0);
    if ((name == QLatin1String("offscreen") || name == QLatin1String("minimal")) && asked != name)
        cannotOpenAWindow(QStringLiteral("the display could not be opened (QT_QPA_PLATFORM=%1)").arg(asked));
    if (QGuiApplication::primaryScreen() == nullptr)
        cannotOpenAWindow(QStringLiteral("the platform \"%1\" has no screen").arg(name));
}

// A held key repeats. By default X11 sends each repeat as a release and a
// press, which the toolkit recognises only when the press has already come
// in by the time it looks at the release: a hold of Space counted as several
// presses. With detectable auto-repeat the server sends the repeats as
// presses alone, and the window (which counts a key once until its release)
// drops them. Other window systems send no release with a repeat.
void detectKeyRepeats()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    // A request of an extension the server lacks would close the connection.
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (xkb == nullptr || xkb->present == 0)
        return;
    const xcb_xkb_per_client_flags_cookie_t cookie =
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
    // Without it the window's own rule (a release and a press with one
    // timestamp are a repeat) still holds.
    std::free(xcb_xkb_per_client_flags_reply(connection, cookie, nullptr));
}

std::unique_ptr<QApplication> makeQApplication(int& argc, char** argv)
{
    // A write to a closed pipe (the standard error of a launcher or a log
    // that went away) fails with EPIPE instead of ending the game.
    ::signal(SIGPIPE, SIG_IGN);
    checkAddressSpace();
    checkDataSegment();
    checkDescriptors();
    checkThreads();
    identifyApplication();
    checkScaleFactor();
    std::vector<HeldMessage> held;
    heldMessages = &held;
    previousHandler = qInstallMessageHandler(&holdPlatformMessages);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previousHandler);
    heldMessages = nullptr;
    requireAWindow();
    detectKeyRepeats();
    for (const HeldMessage& message : held) {
        const QByteArray category = message.category.toLatin1();
        QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        previousHandler(message.type, context, message.text);
    }
    markStartupPhase("QApplication", "building the main window");
    return app;
}

// Another X client may destroy the main window (a tool, a window manager
// gone wrong): the game then ends as on an end request instead of running on
// unseen. Qt recreates a native window under a new id, so only the current
// one counts.
class WindowDestroyedFilter : public QAbstractNativeEventFilter {
public:
    explicit WindowDestroyedFilter(QtForm& form) : form_(form) { }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        const QWindow* handle = form_.window()->windowHandle();
        if (handle != nullptr && handle->handle() != nullptr && destroyed->window == handle->winId()) {
            QtForm* form = &form_;
            QMetaObject::invokeMethod(
                form->window(), [form] { form->requestClose(true); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QtForm& form_;
};

bool quietPlatform()
{
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

}  // namespace

QtApplication::QtApplication(int& argc, char** argv)
    : qapp_((catchEndRequests(), makeQApplication(argc, argv))), form_(std::make_unique<QtForm>()),
      origin_(std::chrono::steady_clock::now())
{
    // The program ends through the main window's close path, not because
    // the last window went away.
    QApplication::setQuitOnLastWindowClosed(false);
    // The voice stops before the game lets go of its sounds.
    form_->closing = [this] { sound_.shutdown(); };
    // What the first paint does not need waits until just after it: the
    // sound device (it opens in a few milliseconds, on a thread of its own;
    // a sound asked for before it is ready starts when it is, and one asked
    // for earlier still opens it), and the window icon's larger sizes.
    // Started during start-up, the sound library loaded its modules while
    // Qt loaded its own, and both waited on the dynamic loader's lock.
    form_->afterFirstPaint = [this] {
        form_->addLargeIconSizes();
        // Handing the icons to the window system took about a megabyte of
        // passing copies, which the allocator kept; given back here, before
        // the sound library comes in, the run's peak is 0.65 MB lower.
        ::malloc_trim(0);
        if (!replayer_ || paced_)  // a fast replay is not heard
            sound_.open();
        // A start-up measured to its first paint ends once this work is
        // done too, so that its peak memory counts all of it.
        if (exitAfterFirstPaint())
            sound_.waitUntilSettled(std::chrono::seconds(5));
    };
    form_->closed = [this] { ended(); };
    wakeUp_.setSingleShot(true);
    wakeUp_.setTimerType(Qt::PreciseTimer);
    installEndRequestHandlers();
    windowDestroyed_ = std::make_unique<WindowDestroyedFilter>(*form_);
    qapp_->installNativeEventFilter(windowDestroyed_.get());
    markStartupPhase("main window built", "showing the splash");
}

QtApplication::~QtApplication()
{
    disarmStartupWatchdog();
    qapp_->removeNativeEventFilter(windowDestroyed_.get());
    removeEndRequestHandlers();
    sound_.shutdown();
    delete splash_.data();
    delete releasedSplash_.data();
}

void QtApplication::installEndRequestHandlers()
{
    if (endPipeClaimed || !catchEndRequests())
        return;  // another application object has them, or no pipe
    endPipeClaimed = true;
    endRequests_ = std::make_unique<QSocketNotifier>(endPipe[0], QSocketNotifier::Read);
    QObject::connect(endRequests_.get(), &QSocketNotifier::activated, endRequests_.get(), [this] {
        char bytes[64];
        while (::read(endPipe[0], bytes, sizeof bytes) > 0) { }
        terminate();
    });
    // A request that came during start-up is read once the events run.
}

void QtApplication::removeEndRequestHandlers()
{
    if (!endRequests_)
        return;
    restoreEndSignals();
    endRequests_.reset();
    ::close(endPipe[0]);
    ::close(endPipe[1]);
    endPipe[0] = endPipe[1] = -1;
    endPipeClaimed = false;
}

// The title captions the error box. It is not Qt's application display
// name: Qt would append that to every window caption that does not end with
// it, and the main window's caption must read exactly as the game sets it.
void QtApplication::setTitle(const std::string& title) { title_ = title; }

void QtApplication::showSplash(const Surface& picture)
{
    releaseSplash();
    auto* splash = new SplashWindow(toQImage(picture));
    splash_ = splash;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        splash->move(screen->availableGeometry().center() - splash->rect().center());
    splash->show();

    // The event loop is not running yet: wait (briefly) until the window
    // system has mapped the window, then paint it at once. Only the window
    // system's events are handled meanwhile; the player's input waits, and
    // the game has nothing running yet.
    QElapsedTimer waited;
    waited.start();
    while (splash_ && splash->windowHandle() != nullptr && !splash->windowHandle()->isExposed() &&
           waited.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    }
    if (splash_)
        splash->repaint();
    markStartupPhase("splash shown", "reading the pictures and sounds");
}

void QtApplication::releaseSplash()
{
    if (!splash_)
        return;
    markStartupPhase("pictures and sounds loaded", "showing the main window");
    QWidget* splash = splash_.data();
    splash_ = nullptr;
    splash->close();
    splash->deleteLater();
    releasedSplash_ = splash;
}

int QtApplication::run()
{
    if (replayer_)
        return runReplay();
    int code = 0;
    if (!terminated_) {
        form_->showWindow();
        markStartupPhase("window shown", "starting the event loop");
        // Once the event loop turns, start-up is over.
        QTimer::singleShot(0, qapp_.get(), [] { disarmStartupWatchdog(); });
        code = QApplication::exec();
    }
    sound_.shutdown();
    return code;
}

void QtApplication::processEvents()
{
    if (terminated_)
        return;
    const recording::Waits::Wait taking(recorder_ ? &recorder_->waits : nullptr);
    if (replayer_) {
        const recording::Waits::Wait giving(&replayer_->waits);
        replayWait();
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtApplication::waitForEvents(Millis deadline)
{
    if (terminated_)
        return;
    const recording::Waits::Wait taking(recorder_ ? &recorder_->waits : nullptr);
    if (replayer_) {
        const recording::Waits::Wait giving(&replayer_->waits);
        // (A wait the watcher's close ended has nothing more to say.)
        if (!replayWait() && !terminated_ && replayer_->endedAfterWait(deadline))
            recordingEnded();
        return;
    }
    if (deadline != kForever) {
        const Millis remaining = deadline - wallClock();
        if (remaining <= 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return;
        }
        // Rests in the event dispatcher until an event comes or this fires.
        wakeUp_.start(int(std::min<Millis>(remaining, INT_MAX)));
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    wakeUp_.stop();
}

void QtApplication::terminate() { form_->requestClose(true); }

void QtApplication::ended()
{
    terminated_ = true;
    // The end is under way: a further end request acts as it would without
    // this program's handlers.
    if (endRequests_)
        restoreEndSignals();
    wakeUp_.stop();
    sound_.shutdown();
    QCoreApplication::exit(0);
}

bool QtApplication::errorBoxShown() { return !quietPlatform() && qEnvironmentVariableIsEmpty("PICOTAM_NO_ERROR_BOX"); }

void QtApplication::showError(const std::string& message)
{
    // The box waits for the player, however long.
    disarmStartupWatchdog();
    const std::string text = message + ".";
    std::cerr << text << std::endl;
    if (!errorBoxShown())
        return;
    // Memory ran out making the box: the words are on standard error.
    try {
        QMessageBox::critical(nullptr, QString::fromStdString(title_), QString::fromStdString(text));
    } catch (const std::bad_alloc&) { }
}

Millis QtApplication::wallClock() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now() - origin_).count();
}

Millis QtApplication::now()
{
    if (replayer_) {
        if (terminated_)
            return replayNow_;
        if (replayer_->finished())
            recordingEnded();  // the recording ends here, and the game with it
        else
            replayNow_ = std::max(replayNow_, replayer_->readClock());
        return replayNow_;
    }
    const Millis at = wallClock();
    // What the game does once it has ended (its handlers returning) is not
    // taken down: a replay ends where the game did.
    if (recorder_ && !terminated_) {
        recorder_->readClock(at);
        recordNow_ = at;
    }
    return at;
}

void QtApplication::randomize()
{
    using namespace std::chrono;
    const auto wall = std::uint64_t(system_clock::now().time_since_epoch().count());
    const auto steady = std::uint64_t(steady_clock::now().time_since_epoch().count());
    std::seed_seq seed{std::uint32_t(wall), std::uint32_t(wall >> 32), std::uint32_t(steady),
                       std::uint32_t(steady >> 32)};
    random_.seed(seed);
}

int QtApplication::random(int n, int use)
{
    if (replayer_ && !terminated_ && replayer_->finished())
        recordingEnded();  // the recording ends here, and the game with it
    int value = 0;
    if (replayer_ && !terminated_) {
        value = replayer_->draw(n, use);
    } else if (replayer_) {
        // Once a replay is over the game's handlers still return, and may
        // draw on the way (a deal draws until its faces differ): the same
        // draws past the end as every backend's.
        value = replayer_->pastTheEnd.next(n);
    } else if (n > 1) {
        value = std::uniform_int_distribution<int>(0, n - 1)(random_);
    }
    if (recorder_ && !terminated_)
        recorder_->drew(recordNow_, n, use, value);
    return value;
}

// ------------------------------------------------------ recording and replay

void QtApplication::record()
{
    recorder_ = std::make_unique<recording::Recorder>();
    form_->delivering = [this](recording::Event event) {
        if (form_->finished())
            return;
        event.at = recordNow_ = wallClock();
        recorder_->delivered(event);
    };
}

void QtApplication::replay(std::vector<recording::Event> events, bool paced)
{
    replayer_ = std::make_unique<recording::Replayer>(std::move(events));
    paced_ = paced;
    plantedLateTick_ = qgetenv("PICOTAM_TEST_PLANT") == "late-tick";
    form_->replayOn([this] { return replayNow_; });
}

void QtApplication::keepLog()
{
    log_ = std::make_unique<recording::Log>();
    form_->keepLog(log_.get(), [this] { return gameClock(); });
}

const std::vector<std::string>& QtApplication::log() const
{
    static const std::vector<std::string> none;
    return log_ ? log_->lines() : none;
}

SoundPlayer& QtApplication::sound()
{
    if (log_)
        return loggedSound_;
    return sound_;
}

bool QtApplication::LoggedSound::take(std::string_view kind, const std::uint8_t* image, std::size_t size)
{
    if (app_.sound_.isShutDown())
        return false;  // the voice has stopped for good: nothing more is asked of it
    app_.log_->sound(app_.gameClock(), kind, image, size);
    return !app_.replayer_ || app_.paced_;
}

void QtApplication::LoggedSound::playOnce(const std::uint8_t* image, std::size_t size)
{
    if (take("once", image, size))
        app_.sound_.playOnce(image, size);
}

void QtApplication::LoggedSound::playLoop(const std::uint8_t* image, std::size_t size)
{
    if (take("loop", image, size))
        app_.sound_.playLoop(image, size);
}

void QtApplication::LoggedSound::stop(const std::uint8_t* image)
{
    if (take("stop", image, 0))
        app_.sound_.stop(image);
}

int QtApplication::runReplay()
{
    if (!terminated_) {
        form_->showWindow();
        disarmStartupWatchdog();
    }
    // Each turn of the top level is a wait of its own, as the event loop's
    // are when the game is played.
    while (!terminated_) {
        const recording::Waits::Wait giving(&replayer_->waits);
        if (replayWait() || terminated_)
            continue;
        replayer_->endedAfterWait(kForever);
        recordingEnded();
    }
    sound_.shutdown();
    return 0;
}

bool QtApplication::replayWait()
{
    const auto open = [this] {
        if (terminated_)
            return false;
        // The window's own events (exposes, the watcher's close) go on.
        if (const recording::Event* upcoming = replayer_->upcoming(); paced_ && upcoming != nullptr)
            paceTo(upcoming->at);
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return !terminated_;
    };
    return replayer_->handOver(open, [this](const recording::Event& event) { deliver(event); });
}

void QtApplication::paceTo(Millis at)
{
    using namespace std::chrono;
    for (;;) {
        const Millis behind = at - duration_cast<milliseconds>(steady_clock::now() - origin_).count();
        if (behind <= 0 || terminated_)
            break;
        wakeUp_.start(int(std::min<Millis>(behind, INT_MAX)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        wakeUp_.stop();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtApplication::deliver(const recording::Event& event)
{
    using recording::Kind;
    using recording::named;
    replayNow_ = std::max(replayNow_, event.at);
    switch (event.kind) {
    case Kind::Press: form_->replayPress(event.a, event.b, MouseButton(event.c)); break;
    case Kind::Key: form_->replayKey(Key(event.a)); break;
    case Kind::Click: named(form_->buttons(), event, "button").clicked(); break;
    case Kind::Command: named(form_->menuItems(), event, "menu entry").triggered(); break;
    case Kind::Close: form_->requestClose(false); break;
    case Kind::Paint: form_->replayPaint(); break;
    case Kind::Tick: {
        QueuedTimer& timer = recording::runningTimer(form_->queue(), event);
        if (plantedLateTick_) {
            plantedLateTick_ = false;
            replayNow_ += timer.interval();
        }
        form_->queue().tick(timer, replayNow_);
        break;
    }
    case Kind::Random:
    case Kind::Clock: break;
    }
}

void QtApplication::recordingEnded()
{
    if (!paced_) {
        terminate();
        return;
    }
    // The last picture stays for the watcher until the window is closed.
    while (!terminated_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace platform::qt
