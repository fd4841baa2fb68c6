// The keyboard and screen readers. Keys are a second way to press, never a
// second set of rules: each key of a stage's table becomes a click of the
// picture button in view (the hammer board) or a press at the centre of
// one of the stage's controls, and goes where a click there would go. The
// backends only deliver keys, and only while the window is enabled.
#include <array>

#include "app/form1.h"

namespace picotam {

namespace {

using platform::Key;

// The control a key presses: the picture button in view, or control k of
// the stage (MiniGame::controls).
constexpr int kButtonInView = -1;

struct KeyControl {
    Key key;
    int control;
};

// A stage as a screen reader names it, the keys that play it, said
// plainly, and the table itself.
struct StageKeys {
    const char* name;
    const char* keysSaid;
    std::vector<KeyControl> keys;
};

const std::array<StageKeys, kMiniGames + 1>& stageKeys()
{
    static const std::array<StageKeys, kMiniGames + 1> table = {{
        {"ハンマーゲーム",
         "スペースかエンターで、見えているボタンを押します（スタート、次に打つ）",
         {{Key::Space, kButtonInView}, {Key::Enter, kButtonInView}}},
        {"ルーレット", "スペースかエンターでスタート", {{Key::Space, 0}, {Key::Enter, 0}}},
        {"じゃんけん", "1 グー、2 チョキ、3 パー", {{Key::Digit1, 0}, {Key::Digit2, 1}, {Key::Digit3, 2}}},
        {"スロット", "スペースかエンターでスタート", {{Key::Space, 0}, {Key::Enter, 0}}},
        {"ひこうき",
         "1 から 7 で、左から飛行機を飛ばします",
         {{Key::Digit1, 0},
          {Key::Digit2, 1},
          {Key::Digit3, 2},
          {Key::Digit4, 3},
          {Key::Digit5, 4},
          {Key::Digit6, 5},
          {Key::Digit7, 6}}},
        {"ハイ＆ロー", "1 ハイ、2 同じ、3 ロー", {{Key::Digit1, 0}, {Key::Digit2, 1}, {Key::Digit3, 2}}},
        {"すごろく", "スペースかエンターでサイコロを振ります", {{Key::Space, 0}, {Key::Enter, 0}}},
    }};
    return table;
}

}  // namespace

void TForm1::FormKeyDown(Key key)
{
    const int stage = gameOfMode(mode);
    for (const KeyControl& k : stageKeys()[std::size_t(stage)].keys) {
        if (k.key != key)
            continue;
        if (k.control == kButtonInView) {
            // A click reaches a button that is shown, enabled and on the board.
            for (platform::Button* b : {BitBtn1, BitBtn2}) {
                if (b->visible() && b->enabled() && b->top() < kBoardHeight && b->onClick) {
                    b->onClick();
                    return;
                }
            }
            return;
        }
        const PressArea area = miniGames[std::size_t(stage)].controls()[std::size_t(k.control)];
        FormMouseDown(platform::MouseButton::Left, (area.left + area.right) / 2, (area.top + area.bottom) / 2);
        return;
    }
}

void TForm1::tellScreenReaders()
{
    const int stage = gameOfMode(mode);
    if (stage != describedStage_) {
        describedStage_ = stage;
        const StageKeys& s = stageKeys()[std::size_t(stage)];
        form_.describeBoard(s.name, s.keysSaid);
        form_.announce(std::string(s.name) + "。" + s.keysSaid);
    }
    if (point != announcedScore_) {
        announcedScore_ = point;
        form_.announce("得点 " + std::to_string(point));
    }
    if (dat[kDatHits] != announcedHits_) {
        announcedHits_ = dat[kDatHits];
        form_.announce("ヒット " + std::to_string(dat[kDatHits]));
    }
}

}  // namespace picotam
