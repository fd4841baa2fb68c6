// The window's menu bar: its look (the captionless fillers' room, the
// greyed entries passed by), its entries, and its keys (F10 in and out).
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <string>

#include "platform/platform.h"

namespace platform::qt {

class QtForm;

// A window's own menu bar (never the desktop's global one) in the game's
// look.
void setUpMenuBar(QMenuBar& bar);

class QtMenuItem : public MenuItem {
public:
    QtMenuItem(QtForm& form, QtMenuItem* parent, std::string caption, QAction* action);

    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }
    const std::string& caption() const override { return caption_; }
    MenuItem* parent() const override { return parent_; }

    QAction* action() const { return action_; }
    // The drop-down of this item, made when the first child comes.
    QMenu* dropDown();
    // The entry chosen: the command reaches the game only while the window
    // and every entry up the chain are enabled.
    void triggered();

private:
    void showEnabled();

    QtForm& form_;
    QtMenuItem* parent_;
    std::string caption_;
    QAction* action_;
    QMenu* menu_ = nullptr;
    bool enabled_ = true;
};

}  // namespace platform::qt
