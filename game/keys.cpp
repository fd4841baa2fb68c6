// The keyboard and screen readers. Keys are a second way to press, never a
// second set of rules: each key of a stage's table becomes a click of the
// picture button in view (the hammer board) or a press at the centre of
// one of the stage's controls, and goes where a click there would go. The
// backends only deliver keys, and only while the window is enabled.
#include <algorithm>
#include <array>

#include "app/form1.h"
#include "game/said.h"
#include "platform/platform.h"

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

std::vector<Key> TForm1::keysInUse()
{
    std::vector<Key> used;
    for (const StageKeys& stage : stageKeys())
        for (const KeyControl& k : stage.keys)
            if (std::find(used.begin(), used.end(), k.key) == used.end())
                used.push_back(k.key);
    std::sort(used.begin(), used.end());
    return used;
}

void TForm1::tellStage()
{
    const int stage = gameOfMode(mode);
    if (stage == describedStage_)
        return;
    const bool first = describedStage_ == -1;
    describedStage_ = stage;
    const StageKeys& s = stageKeys()[std::size_t(stage)];
    form_.describeBoard(s.name, s.keysSaid);
    // The hammer board's keys are said once, at start-up; back from a
    // mini-game its name is enough.
    if (stage == 0 && !first)
        say(s.name);
    else
        say(std::string(s.name) + "。" + s.keysSaid);
}

void TForm1::tellShown(std::int64_t& said, std::int32_t v, std::string (*phrase)(std::int32_t))
{
    tellStage();
    if (v != said) {
        said = v;
        say(phrase(v));
    }
}

void TForm1::say(std::string phrase) { utterance_.push_back(std::move(phrase)); }

void TForm1::speak()
{
    if (utterance_.empty())
        return;
    std::string text = utterance_.front();
    for (std::size_t i = 1; i < utterance_.size(); ++i)
        text += "。" + utterance_[i];
    utterance_.clear();
    form_.announce(text);
}

}  // namespace picotam
