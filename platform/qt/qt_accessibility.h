// What the window tells screen readers beside its widgets' own names and
// states: the announcements of the game (a new stage, the score).
#pragma once

#include <QAccessible>
#include <QAccessibleEvent>
#include <QString>
#include <QWidget>

namespace platform::qt {

// The line screen readers hear announcements from: always there, empty
// (nothing drawn, no room taken, no focus, no press), named by the latest
// announcement. A notification to assistive technology: Orca speaks a
// notification, name and all, each time it is shown, wherever the focus is,
// while it drops name changes of anything but the focused object. So every
// announcement hides and shows it again, the same words again too.
class AnnouncementLine : public QWidget {
public:
    explicit AnnouncementLine(QWidget* parent);

    const QString& latest() const { return latest_; }

    // Before the window shows, the news waits for it: the line shows with
    // the window, and a screen reader speaks it then (start-up's board,
    // keys, score). News that came before is joined, none lost.
    void say(const QString& text)
    {
        latest_ = held_ && !isVisible() ? latest_ + "。" + text : text;
        held_ = !isVisible();
        if (!held_)
            showNews();
    }

protected:
    void paintEvent(QPaintEvent*) override { }

private:
    void showNews()
    {
        QAccessibleEvent hide(this, QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&hide);
        QAccessibleEvent show(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&show);
    }

    QString latest_;
    bool held_ = false;
};

}  // namespace platform::qt
