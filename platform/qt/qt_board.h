// The board: the widget that shows the game's pictures and takes its
// presses, and the picture buttons that stand on it.
#pragma once

#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform::qt {

class QtForm;

// The board widget of form's window: it paints what the window last
// presented and hands presses to the game.
QWidget* newBoard(QtForm& form, QWidget* parent);

class QtButton : public Button {
public:
    QtButton(QtForm& form, QPushButton* widget, int left, int top, std::uint64_t glyph);

    void setVisible(bool on) override;
    bool visible() const override { return visible_; }
    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }
    void setTop(int top) override;
    int top() const override { return top_; }
    int left() const override { return left_; }
    void setName(const std::string& name) override;

    QPushButton* widget() const { return widget_; }
    // Surface::hash of its glyph.
    std::uint64_t glyph() const { return glyph_; }
    // A click of the button, as the widget hands it on: it reaches the game
    // only while the window, the button and its place allow.
    void clicked();

private:
    void showPlace();

    QtForm& form_;
    QPushButton* widget_;
    int left_;
    int top_;
    std::uint64_t glyph_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
};

}  // namespace platform::qt
