/*
 * Builds the window with its buttons, menus and timers, loads the pictures, and supplies the waits
 * the game's routines use. The constructor makes the controls and ties their events to methods;
 * FormCreate has to follow, as it fills the surfaces, sets the first game state and draws it.
 * Drawing changes screen, which reaches the window through present until FormClose releases the
 * surfaces. Events are handled during a wait, so a handler can begin another wait inside one that
 * has not yet returned.
 */
#include "app/form1.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "app/picture_files.h"
#include "app/pictures.h"
#include "platform/platform.h"

namespace picotam {

using platform::biMinimize;
using platform::biSystemMenu;

namespace {

constexpr int kButtonWidth = 56;
constexpr int kButtonHeight = 41;
constexpr platform::Pixel kGlyphBackground = platform::rgb(204, 204, 204);

// The column the board shows before the first spin: mini-game 1 has no slot.
constexpr std::array<std::int32_t, kSlots> kStartColumn{2, 5, 0, 3, 4, 6};

constexpr int kTileRows = 11;
constexpr int kTileColumns = 8;

// Counts how deeply waits are nested while one runs.
class WaitScope {
public:
    // Works on the form's own counters. A delay begun inside waitWhileMode takes depth from 1 to 2
    // and deepest to 2; when it ends, depth falls back to 1 and deepest stays 2.
    WaitScope(int& depth, int& deepest) : depth_(depth)
    {
        ++depth_;
        if (depth_ > deepest)
            deepest = depth_;
    }
    ~WaitScope() { --depth_; }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    int& depth_;
};

}  // namespace

TForm1::TForm1(platform::Application& app) : app_(app), form_(app.mainForm()) { createControls(); }

int TForm1::random(int n, Draw use) { return app_.random(n, use); }

void TForm1::setEnabled(bool on) { form_.setEnabled(on); }

// wavbuf is a member, destroyed only after this body has run, so the shutdown has to stand here.
TForm1::~TForm1()
{
    // The voice may still be reading the bank: silence it before the bank goes.
    app_.sound().shutdown();
}

void TForm1::createControls()
{
    form_.setCaption("ピコタム Ver1.2");
    form_.setIcon(pictures::icon());
    form_.setBorderIcons(biSystemMenu | biMinimize);
    form_.setClientSize(kBoardWidth, kBoardHeight);
    form_.setHandCursor();

    // The hit button waits below the board until the first spin stops.
    BitBtn1 = &form_.addButton(kButtonLeft, kButtonInPlayTop, kButtonWidth, kButtonHeight, pictures::glyphStart(),
                               kGlyphBackground);
    BitBtn2 = &form_.addButton(kButtonLeft, kHitCreatedTop, kButtonWidth, kButtonHeight, pictures::glyphHit(),
                               kGlyphBackground);
    BitBtn1->onClick = [this] { BitBtn1Click(); };
    BitBtn2->onClick = [this] { BitBtn2Click(); };
    BitBtn1->setName("スタート");
    BitBtn2->setName("打つ");

    // The practice menu sits under a caption-less entry that is never enabled.
    N1 = &form_.addMenuItem(nullptr, "");
    N1->setEnabled(false);
    form_.addMenuItem(N1, "-");  // N21
    N2 = &form_.addMenuItem(N1, "ピピの？");
    N3 = &form_.addMenuItem(N1, "ソノハの？");
    N4 = &form_.addMenuItem(N1, "オヤジの？");
    N5 = &form_.addMenuItem(N1, "飛行機野郎");
    N6 = &form_.addMenuItem(N1, "ユリカの？");
    N7 = &form_.addMenuItem(N1, "ナエとサユの？");
    form_.addMenuItem(N1, "-");  // N8
    N10 = &form_.addMenuItem(N1, "ハンマーゲーム");
    form_.addMenuItem(N1, "-");  // N22
    // Fourteen empty entries only push the score reset to the right.
    constexpr int kFillers = 14;
    for (int i = 0; i < kFillers; ++i)
        form_.addMenuItem(nullptr, "");
    N17 = &form_.addMenuItem(nullptr, "得点リセット");
    form_.addMenuItem(N17, "-");  // N19
    N20 = &form_.addMenuItem(N17, "得点リセット");
    form_.addMenuItem(N17, "-");  // N23

    N2->onClick = [this] { N2Click(); };
    N3->onClick = [this] { N3Click(); };
    N4->onClick = [this] { N4Click(); };
    N5->onClick = [this] { N5Click(); };
    N6->onClick = [this] { N6Click(); };
    N7->onClick = [this] { N7Click(); };
    N10->onClick = [this] { N10Click(); };
    N20->onClick = [this] { N20Click(); };

    // Timers 1 and 2 work as a pair, as do 6 and 5: a 1000 ms spin has room for about 50 flickers
    // of 20 ms, a 3000 ms reel turn for about 60 of 50 ms.
    Timer1 = &form_.addTimer(kSpinLength);
    Timer2 = &form_.addTimer(kSpinFlicker);
    Timer3 = &form_.addTimer(kMeterStep);
    Timer4 = &form_.addTimer(kFlightStep);
    Timer5 = &form_.addTimer(kReelFlicker);
    Timer6 = &form_.addTimer(kReelTurn);
    Timer1->onTimer = [this] { Timer1Timer(); };
    Timer2->onTimer = [this] { Timer2Timer(); };
    Timer3->onTimer = [this] { Timer3Timer(); };
    Timer4->onTimer = [this] { Timer4Timer(); };
    Timer5->onTimer = [this] { Timer5Timer(); };
    Timer6->onTimer = [this] { Timer6Timer(); };

    form_.onPaint = [this] { FormPaint(); };
    form_.onClose = [this] { FormClose(); };
    form_.onMouseDown = [this](platform::MouseButton button, int x, int y) { FormMouseDown(button, x, y); };
    form_.onKey = [this](platform::Key key) { FormKeyDown(key); };

    // Rows are indexed by the mini-game's number. Row 0 keeps its null pointers, so an index has
    // to be 1 to 6 before anything is called through it.
    miniGames[1] = {&TForm1::sp1, &TForm1::s1press, &TForm1::s1controls};
    miniGames[2] = {&TForm1::sp2, &TForm1::s2press, &TForm1::s2controls};
    miniGames[3] = {&TForm1::sp3, &TForm1::s3press, &TForm1::s3controls};
    miniGames[4] = {&TForm1::sp4, &TForm1::s4press, &TForm1::s4controls};
    miniGames[5] = {&TForm1::sp5, &TForm1::s5press, &TForm1::s5controls};
    miniGames[6] = {&TForm1::sp6, &TForm1::s6press, &TForm1::s6controls};
}

void TForm1::loadSurface(Surface& surface, const char* file)
{
    const int width = pictureFile(file).width;
    const int height = pictureFile(file).height;
    // No memory for the picture is a picture that could not be read: the
    // player gets the error box, not an abort.
    try {
        surface.resize(width, height);
    } catch (const std::bad_alloc&) {
        throw platform::FileError(platform::invalidBitmapMessage(), std::string(file) + ": " + std::strerror(ENOMEM));
    }
    // Outside the try, so an exception from the reading itself passes on unchanged.
    surface.loadFromFile(file);
}

void TForm1::FormCreate()
{
    app_.showSplash(pictures::splash());
    form_.setClientSize(kBoardWidth, kBoardHeight);
    app_.randomize();

    loadSurface(seg, "seg.bmp");
    // The same picture as borg0, but a surface of its own: screen is drawn over during play while
    // borg0 stays clean for clearing it.
    loadSurface(screen, "borg0.bmp");
    loadSurface(borg0, "borg0.bmp");
    loadSurface(borg00, "borg00.bmp");
    loadSurface(borg1, "borg1.bmp");
    loadSurface(borg2, "borg2.bmp");
    loadSurface(borg3, "borg3.bmp");
    loadSurface(borg33, "borg33.bmp");
    loadSurface(borg4, "borg4.bmp");
    loadSurface(wk, "wk.bmp");

    constexpr int t = platform::ImageList::kTileSize;
    for (int r = 0; r < kTileRows; ++r) {
        for (int c = 0; c < kTileColumns; ++c) {
            // wk carries each tile from borg4 to the list, so both must be loaded first. Tiles go
            // in row by row: r = 2, c = 3 is number 2 * 8 + 3 = 19, counted from 0.
            platform::blit(wk, Rect{0, 0, t, t}, borg4, Rect{t * c, t * r, t * c + t, t * r + t});
            ImageList1.addMasked(wk);
        }
    }

    loadSurface(borg5, "borg5.bmp");

    // Slots count from 1 and the array from 0: dat[1] gets 2, and dat[3] gets 0, the miss.
    for (int i = 1; i <= kSlots; ++i)
        dat[std::size_t(i)] = kStartColumn[std::size_t(i - 1)];
    s0phari();
    lwf();
    app_.releaseSplash();
    point = kStartScore;
    ptset(kStartScore);
    dat[kDatHits] = 0;
    ktset(0);
    mode = kHammerGame;
    // The lowest frame: slotOfMeter gives 6 + 1 - 1 = 6, the bottom slot.
    dat[kDatMeter] = 1;
    speak();
}

void TForm1::FormPaint() { present(); }

void TForm1::FormClose()
{
    // Names every Surface member of the class; a new one has to be added here to be released at
    // closing.
    for (Surface* s : {&borg0, &borg1, &borg2, &borg3, &borg33, &borg4, &borg5, &screen, &borg00, &seg, &wk})
        s->release();
    closed_ = true;
}

void TForm1::present()
{
    // A routine still inside a wait when the window closes may go on and call this; by then screen
    // has been released.
    if (!closed_)
        form_.present(screen);
}

// Events are handled at least once, even for 0 ms. The time must pass the deadline, not just reach
// it: from 1000 with ms = 50 the deadline is 1050 and the wait ends at 1051 at the earliest, hence
// the + 1 below. An early wake only goes round the loop again. A wait begun by a handler must
// finish first, so this one can last longer than ms, and termination ends it early.
void TForm1::delay(std::int32_t ms)
{
    WaitScope scope(waitDepth_, deepestWait_);
    const platform::Millis deadline = app_.now() + ms;
    for (;;) {
        app_.processEvents();
        if (app_.terminated() || app_.now() > deadline)
            return;
        app_.waitForEvents(deadline + 1);
    }
}

// Has no time limit: it ends when a handler run during the wait changes mode, or when the
// application terminates. If mode already differs, it returns at once.
void TForm1::waitWhileMode(std::int32_t value)
{
    WaitScope scope(waitDepth_, deepestWait_);
    while (mode == value && !app_.terminated())
        app_.waitForEvents(platform::kForever);
}

}  // namespace picotam
