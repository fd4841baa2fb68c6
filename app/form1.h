// The main window object: every field and every routine of the game.
//
// The routines are defined in the folder of the part of the game they belong
// to: app/ (start-up, paint, close, delay), media/ (board displays, sound
// bank), game/ (modes, press routing, menu commands, hammer game) and
// minigames/ (one file per mini-game).
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace picotam {

using platform::Rect;
using platform::Surface;

// What each random draw is for, so that a test can script one kind of draw.
enum Draw : int {
    DrawDeal,         // s0kaiten: the faces of the column
    DrawFlicker,      // Timer2Timer: the flicker faces
    DrawRingSteps,    // s1kaiten: n - 20
    DrawRingFace,     // s1kaiten: the prize face
    DrawHand,         // s2hantei: the opponent's hand
    DrawReelFlicker,  // Timer5Timer
    DrawReelStop,     // s3hantei
    DrawPlaneFace,    // s4hantei
    DrawCard1,        // sp5
    DrawCard2,        // s5hantei
    DrawDie,          // s6kaiten
    DrawDiceFace,     // s6idou
};

class TForm1;

// One row of the table of mini-games: how the hammer game, the practice
// entries and the press routing reach a game.
struct MiniGame {
    void (TForm1::*stageEntry)() = nullptr;
    // Handles a press at (x, y) with the window disabled. Returns true when the
    // press started a timed run that enables the window itself (a plane flight).
    bool (TForm1::*press)(int x, int y) = nullptr;
};

class TForm1 {
public:
    explicit TForm1(platform::Application& app);
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;
    ~TForm1();

    // --- the fields, in their order -------------------------------------
    Surface screen;
    Surface borg0;
    Surface borg00;
    Surface borg1;
    Surface borg2;
    Surface borg3;
    Surface borg33;
    Surface borg4;
    Surface wk;
    Surface borg5;
    Surface seg;
    std::int32_t point = 0;
    std::int32_t mode = 0;
    static constexpr std::size_t kWavBufSize = 29307;
    std::array<std::uint8_t, kWavBufSize> wavbuf{};
    std::array<std::int32_t, 10> dat{};
    Rect plane;
    Rect wkrect;
    std::int32_t card1 = 0;
    std::int32_t koma = 0;

    // --- controls ----------------------------------------------------------
    platform::ImageList ImageList1;
    platform::Button* BitBtn1 = nullptr;
    platform::Button* BitBtn2 = nullptr;
    platform::Timer* Timer1 = nullptr;
    platform::Timer* Timer2 = nullptr;
    platform::Timer* Timer3 = nullptr;
    platform::Timer* Timer4 = nullptr;
    platform::Timer* Timer5 = nullptr;
    platform::Timer* Timer6 = nullptr;
    platform::MenuItem* N1 = nullptr;
    platform::MenuItem* N2 = nullptr;
    platform::MenuItem* N3 = nullptr;
    platform::MenuItem* N4 = nullptr;
    platform::MenuItem* N5 = nullptr;
    platform::MenuItem* N6 = nullptr;
    platform::MenuItem* N7 = nullptr;
    platform::MenuItem* N10 = nullptr;
    platform::MenuItem* N17 = nullptr;
    platform::MenuItem* N20 = nullptr;

    // The table of mini-games, rows 1..6 (row 0 unused).
    std::array<MiniGame, 7> miniGames{};

    // --- start-up, window, waits (app/) ---------------------------------
    void FormCreate();  // throws platform::FileError when a picture cannot be read
    void FormPaint();
    void FormClose();
    void delay(std::int32_t ms);
    void present();
    bool closed() const { return closed_; }
    // How deep waits are nested right now, and the deepest seen.
    int waitDepth() const { return waitDepth_; }
    int deepestWait() const { return deepestWait_; }

    // --- board displays (media/displays.cpp) ----------------------------
    void s0phari();
    void segset(std::int32_t digit, std::int32_t row, std::int32_t x);
    void segset2(std::int32_t digit, std::int32_t row, std::int32_t x);
    void ptset(std::int32_t v);
    void ktset(std::int32_t v);

    // --- sound bank (media/soundbank.cpp) -------------------------------
    void lwf();
    void son1();
    void soff1();
    void ton();
    void baron();
    void baroff();
    void hikoon();
    void hikooff();
    void sai();
    void pin();
    void oto(std::int32_t win);

    // --- modes, press routing, menu commands (game/modes.cpp) -----------
    void FormMouseDown(platform::MouseButton button, int x, int y);
    void N2Click();
    void N3Click();
    void N4Click();
    void N5Click();
    void N6Click();
    void N7Click();
    void N20Click();
    // The stage-entry protocol shared by sp1 to sp6: hide the buttons, draw
    // the stage, present, show the score, wait while mode is 10 + n, restore
    // the border icons.
    void stageEntry(int n, void (TForm1::*drawStage)());
    // Steps 1 to 4 of the protocol alone: the stage drawn afresh, no wait.
    void redrawStage(void (TForm1::*drawStage)());
    void waitWhileMode(std::int32_t value);

    // --- hammer game (game/hammer.cpp) -----------------------------------
    void s0kaiten();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void BitBtn1Click();
    void BitBtn2Click();
    void utu();
    void patari();
    void N10Click();

    // --- mini-game 1, ring roulette (minigames/ring_roulette.cpp) --------
    void sp1();
    void s1stage();
    bool s1press(int x, int y);
    void s1kaiten();

    // --- mini-game 2, rock-paper-scissors (minigames/janken.cpp) ---------
    void sp2();
    void s2stage();
    bool s2press(int x, int y);
    void s2sen(std::int32_t c);
    void s2hantei(std::int32_t c);

    // --- mini-game 3, picture reel (minigames/picture_reel.cpp) ----------
    void sp3();
    void s3stage();
    bool s3press(int x, int y);
    void s3kaiten();
    void Timer5Timer();
    void Timer6Timer();
    void s3hantei();

    // --- mini-game 4, plane launch (minigames/plane_launch.cpp) ----------
    void sp4();
    void s4stage();
    bool s4press(int x, int y);
    void tobu(std::int32_t lane);
    void Timer4Timer();
    void s4hantei();

    // --- mini-game 5, high-low cards (minigames/high_low.cpp) ------------
    void sp5();
    void s5stage();
    bool s5press(int x, int y);
    void s5sen(std::int32_t k);
    void s5hantei(std::int32_t k);

    // --- mini-game 6, dice track (minigames/dice_track.cpp) --------------
    void sp6();
    void s6stage();
    bool s6press(int x, int y);
    void s6kaiten();
    void s6idou(std::int32_t v);

    // The shared prize-face rule: faces 0..2 win 10, 50, 90 with the win
    // sound, faces 3..5 lose 10, 50, 90 with the lose sound (sound first).
    void scorePrizeFace(std::int32_t f);

    platform::Application& app() { return app_; }
    platform::Form& form() { return form_; }

private:
    void createControls();
    void loadSurface(Surface& surface, int width, int height, const char* file);
    int random(int n, Draw use) { return app_.random(n, use); }

    platform::Application& app_;
    platform::Form& form_;
    bool closed_ = false;
    int waitDepth_ = 0;
    int deepestWait_ = 0;
};

}  // namespace picotam
