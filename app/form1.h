// The main window object: every field and every routine of the game.
//
// The routines are defined in the folder of the part of the game they belong
// to: app/ (start-up, paint, close, delay), media/ (board displays, sound
// bank), game/ (modes, press routing, menu commands, hammer game) and
// minigames/ (one file per mini-game).
//
// The game keeps its historic short names. A stage number comes first: s0
// the hammer game, s1..s6 and sp1..sp6 the mini-games (sp: enter the
// stage). Then a Japanese word for what the routine does:
//
//   kaiten  回転  start a spinning or running part (the column, the ring
//                 marker, the reel, the die)
//   sen     選    take the player's choice (a hand, higher or lower)
//   hantei  判定  judge the result and score it
//   idou    移動  move a piece (the dice track)
//   phari   貼り  paste: draw the six slot faces of the column
//   utu     打つ  strike: fly the puck to the slot the meter chose
//   patari  当たり light the slot the puck came to rest beside
//   tobu    飛ぶ  fly: send the pressed plane up
//   oto     音    the win or lose sound of a result
//   koma    駒    the piece on the dice track
//
// and a few English ones:
//
//   lwf          load the wave files into the sound bank
//   son1/soff1   spin sound on/off; baron/baroff the meter (bar) sound;
//                hikoon/hikooff the plane's flight sound; ton the strike,
//                sai the dice, pin the click
//   ptset/ktset  show the score (point) and the hit count (kaisuu)
//   segset       draw one digit glyph of the digit sheet (seven segments)
//   borgN        the board picture of stage N (borg0 the hammer board,
//                borg00 its pieces, borg33 the reel pictures of stage 3)
//   wk           the 40 x 40 work surface
//   dat          the integer table: slots, meter and hits (see DatSlot)
#pragma once

#include <array>
#include <climits>
#include <cstdint>

#include <string>
#include <vector>

#include "game/modes.h"
#include "media/soundbank.h"
#include "minigames/press_area.h"
#include "platform/controls.h"
#include "platform/surface.h"

namespace platform {
class Application;
class Form;
}  // namespace platform

namespace picotam {

using platform::Rect;
using platform::Surface;

// The board: the client area of the window and the size of `screen`.
inline constexpr int kBoardWidth = 320;
inline constexpr int kBoardHeight = 360;
inline constexpr std::int32_t kStartScore = 200;
// A strike that lands on the miss face costs kMissCost points.
inline constexpr std::int32_t kMissCost = 50;

// The two picture buttons stand at (252, 296) while in play. A button
// parked at top 392 or 393 is below the board: shown, but out of sight and
// out of reach.
inline constexpr int kButtonLeft = 252;
inline constexpr int kButtonInPlayTop = 296;
inline constexpr int kStartParkedTop = 392;
inline constexpr int kHitCreatedTop = 392;  // parked from the start, shown
inline constexpr int kHitParkedTop = 393;   // where the strike parks it
static_assert(kStartParkedTop >= kBoardHeight && kHitCreatedTop >= kBoardHeight && kHitParkedTop >= kBoardHeight);

// The column of the hammer board: slots 1..6, slot 1 at the top, each
// holding one of kFaces faces (0 a miss, 1..6 the mini-games).
inline constexpr int kSlots = 6;
inline constexpr int kFaces = kMiniGames + 1;
// The power meter's frames 1..6; frame 6, full power, reaches slot 1.
inline constexpr int kMeterFrames = 6;
// The puck shows each of its five steps kPuckHold ms; the landing's sound
// is followed by kLandingPause ms before the miss ends the turn or the
// mini-game's stage opens.
inline constexpr int kPuckHold = 50;
inline constexpr int kLandingPause = 1000;

// The six timers' intervals, in ms.
inline constexpr int kSpinLength = 1000;  // Timer1: the spin stops
inline constexpr int kSpinFlicker = 20;   // Timer2: random faces in the slots
inline constexpr int kMeterStep = 50;     // Timer3: the next meter frame
inline constexpr int kFlightStep = 20;    // Timer4: the plane climbs
inline constexpr int kReelFlicker = 50;   // Timer5: a random reel picture
inline constexpr int kReelTurn = 3000;    // Timer6: the reel stops

// What the entries of `dat` hold (0 and 7 hold nothing):
//   dat[1..6]        the face in each slot: 0 a miss, 1..6 a mini-game
//   dat[kDatMeter]   the power meter's next frame, 1..6
//   dat[kDatHits]    the hit count
inline constexpr std::size_t kDatMeter = 8;
inline constexpr std::size_t kDatHits = 9;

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
    // The places the stage takes presses on, in the order keys reach them:
    // left to right, top to bottom (game/keys.cpp).
    std::vector<PressArea> (*controls)() = nullptr;
};

class TForm1 {
public:
    explicit TForm1(platform::Application& app);
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;
    ~TForm1();

    // --- the fields, in their order -------------------------------------
    Surface screen;          // the live 320 x 360 board: all drawing goes here, present() shows it
    Surface borg0;           // the clean hammer board, drawn whole onto screen to clear it
    Surface borg00;          // the hammer game's pieces: slot faces, meter frames, the puck
    Surface borg1;           // the ring roulette and dice track stages and their small pictures
    Surface borg2;           // the rock-paper-scissors stage and hands
    Surface borg3;           // the picture reel stage and the six die faces
    Surface borg33;          // the nine reel pictures
    Surface borg4;           // the plane launch stage, and the source of the 88 tiles
    Surface wk;              // 40 x 40 work surface: what lies under the flying plane
    Surface borg5;           // the high-low cards stage, cards and buttons
    Surface seg;             // the digit sheet: top row plain digits, bottom row negative ones
    std::int32_t point = 0;  // the score; 200 after start-up
    std::int32_t mode = 0;   // the game mode: see hammerMode() and practiceMode() (game/modes.h)
    std::array<std::uint8_t, kWavBufSize> wavbuf{};  // the sound bank: each sound at its region (media/soundbank.h)
    std::array<std::int32_t, 10> dat{};              // slots 1..6, the meter and the hits (DatSlot)
    Rect plane;                                      // where the flying plane is on screen
    Rect wkrect;                                     // (0, 0)-(40, 40): the whole of wk
    std::int32_t card1 = 0;                          // the value of the first card
    std::int32_t koma = 0;                           // the piece's field on the dice track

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
    std::array<MiniGame, kMiniGames + 1> miniGames{};

    // --- start-up, window, waits (app/) ---------------------------------
    void FormCreate();  // throws platform::FileError when a picture cannot be read
    void FormPaint();
    void FormClose();
    void delay(std::int32_t ms);
    void present();
    // The window takes the player's input, or none (it looks the same).
    void setEnabled(bool on);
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
    // --- keys and screen readers (game/keys.cpp) -------------------------
    // A key of the stage's table becomes a click of the picture button in
    // view or a press at the centre of one of the stage's controls.
    void FormKeyDown(platform::Key key);
    // Every key some stage takes, in platform::Key's order (the keys the
    // documentation lists).
    static std::vector<platform::Key> keysInUse();
    // What screen readers hear: the phrases of one player action (said) are
    // joined into one utterance, handed to the platform (speak) when the
    // game next waits for input, so that none overwrites another.
    void say(std::string phrase);
    void speak();
    // The stage now shown, its name and keys, when it has changed; called
    // as a stage is drawn and by ptset and ktset.
    void tellStage();
    // A value the board now shows (ptset, ktset), said when it differs
    // from the one said before (said).
    void tellShown(std::int64_t& said, std::int32_t v, std::string (*phrase)(std::int32_t));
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
    // The end of a round of mini-game n with its result on the board: the
    // score shows, the result stays `wait` ms, the window takes presses
    // again; then the hammer game goes on, or in practice mode the stage is
    // entered afresh.
    void endRound(int n, std::int32_t wait);

    // --- hammer game (game/hammer.cpp) -----------------------------------
    void s0kaiten();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void BitBtn1Click();
    void BitBtn2Click();
    void utu();
    void patari();
    // The slot the puck reaches from the meter frame in dat[kDatMeter]:
    // frame 6, full power, reaches slot 1 at the top.
    int slotOfMeter() const { return kSlots + 1 - dat[kDatMeter]; }
    void N10Click();

    // --- mini-game 1, ring roulette (minigames/ring_roulette.cpp) --------
    void sp1();
    void s1stage();
    bool s1press(int x, int y);
    static std::vector<PressArea> s1controls();
    void s1kaiten();

    // --- mini-game 2, rock-paper-scissors (minigames/janken.cpp) ---------
    void sp2();
    void s2stage();
    bool s2press(int x, int y);
    static std::vector<PressArea> s2controls();
    void s2sen(std::int32_t c);
    void s2hantei(std::int32_t c);

    // --- mini-game 3, picture reel (minigames/picture_reel.cpp) ----------
    void sp3();
    void s3stage();
    bool s3press(int x, int y);
    static std::vector<PressArea> s3controls();
    void s3kaiten();
    void Timer5Timer();
    void Timer6Timer();
    void s3hantei();

    // --- mini-game 4, plane launch (minigames/plane_launch.cpp) ----------
    void sp4();
    void s4stage();
    bool s4press(int x, int y);
    static std::vector<PressArea> s4controls();
    void tobu(std::int32_t lane);
    void Timer4Timer();
    void s4hantei();

    // --- mini-game 5, high-low cards (minigames/high_low.cpp) ------------
    void sp5();
    void s5stage();
    bool s5press(int x, int y);
    static std::vector<PressArea> s5controls();
    void s5sen(std::int32_t k);
    void s5hantei(std::int32_t k);

    // --- mini-game 6, dice track (minigames/dice_track.cpp) --------------
    void sp6();
    void s6stage();
    bool s6press(int x, int y);
    static std::vector<PressArea> s6controls();
    void s6kaiten();
    void s6idou(std::int32_t v);

    // The shared prize-face rule: faces 0..2 win 10, 50, 90 with the win
    // sound, faces 3..5 lose 10, 50, 90 with the lose sound (sound first).
    void scorePrizeFace(std::int32_t f);

    platform::Application& app() { return app_; }
    platform::Form& form() { return form_; }

private:
    void createControls();
    // Sizes the surface for its file (app/picture_files.h) and reads it.
    void loadSurface(Surface& surface, const char* file);
    int random(int n, Draw use);

    platform::Application& app_;
    platform::Form& form_;
    bool closed_ = false;
    int waitDepth_ = 0;
    int deepestWait_ = 0;
    // What screen readers were told last (game/keys.cpp).
    int describedStage_ = -1;
    std::int64_t saidScore_ = INT64_MIN;
    std::int64_t saidHits_ = INT64_MIN;
    std::vector<std::string> utterance_;
};

}  // namespace picotam
