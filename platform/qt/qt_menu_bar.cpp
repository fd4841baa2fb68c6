#include "platform/qt/qt_menu_bar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionMenuItem>
#include <QWidget>

#include <string>
#include <utility>

#include "platform/qt/qt_form.h"
#include "platform/recording.h"

namespace platform::qt {

namespace {

// Items of the menu bar with an empty caption take a fixed bit of room, as
// on the game's own platform: the game's fourteen fillers put its last item
// to their right, on the same row. (Styles give such items anything from no
// room at all to a few pixels.)
constexpr int kFillerWidth = 8;

class MenuBarStyle : public QProxyStyle {
public:
    MenuBarStyle() : QProxyStyle(QApplication::style()->name()) { }

    // The arrow keys and the pointer pass disabled entries by (the greyed
    // practice menu, the fillers), whatever the style does elsewhere.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuBarItem) {
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            if (item != nullptr && item->menuItemType == QStyleOptionMenuItem::Normal && item->text.isEmpty())
                result.setWidth(kFillerWidth);
        }
        return result;
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (item == nullptr || (element != CE_MenuBarEmptyArea && element != CE_MenuBarItem)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The bar's lower edge is a line from the first pixel of the bar (or
        // of an item) to the last. On a scaled screen such a line stops short
        // of the last pixel's right end, and the row of fillers made it a
        // dashed line: draw it one pixel on, the painter's clip ends it.
        QStyleOptionMenuItem edge = *item;
        if (element == CE_MenuBarEmptyArea) {
            edge.rect.setRight(edge.rect.right() + 1);
            QProxyStyle::drawControl(element, &edge, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
        // An item draws its own piece of the edge: drawn again under it the
        // way the empty part of the bar draws it (an open item keeps its
        // highlight).
        const bool open = (option->state & State_Selected) != 0 && (option->state & State_Sunken) != 0;
        if (open)
            return;
        edge.menuItemType = QStyleOptionMenuItem::EmptyArea;
        edge.text.clear();
        edge.rect = QRect(item->rect.left(), item->rect.bottom(), item->rect.width() + 1, 1);
        QProxyStyle::drawControl(CE_MenuBarEmptyArea, &edge, painter, widget);
    }
};

}  // namespace

void setUpMenuBar(QMenuBar& bar)
{
    bar.setNativeMenuBar(false);
    auto* style = new MenuBarStyle;
    style->setParent(&bar);
    bar.setStyle(style);
}

QtMenuItem::QtMenuItem(QtForm& form, QtMenuItem* parent, std::string caption, QAction* action)
    : form_(form), parent_(parent), caption_(std::move(caption)), action_(action)
{
    QObject::connect(action_, &QAction::triggered, action_, [this] { triggered(); });
    showEnabled();
}

void QtMenuItem::setEnabled(bool on)
{
    enabled_ = on;
    // The entries under it can be chosen only while it can: screen readers
    // see them disabled with it. Their own state stays as the game set it.
    for (const auto& item : form_.menuItems())
        item->showEnabled();
}

void QtMenuItem::showEnabled()
{
    // An entry of the bar without caption and drop-down (the fillers) is only
    // room: nothing to choose, so the pointer does not light it and the
    // arrow keys pass it by.
    const bool room = parent_ == nullptr && caption_.empty() && menu_ == nullptr && !action_->isSeparator();
    action_->setEnabled(platform::chainEnabled(*this) && !room);
}

QMenu* QtMenuItem::dropDown()
{
    if (menu_ == nullptr) {
        // Parented to the menu bar, so the drop-down counts as part of the
        // window for the input gate.
        menu_ = new QMenu(form_.window()->menuBar());
        // A drop-down may open and close with a separator line (得点リセット
        // is line, item, line): Qt would hide those.
        menu_->setSeparatorsCollapsible(false);
        action_->setMenu(menu_);
        showEnabled();
    }
    return menu_;
}

void QtMenuItem::triggered()
{
    if (form_.delivering)
        form_.delivering({0, recording::Kind::Command, recording::indexOf(form_.menuItems(), this)});
    if (form_.acceptsInput() && platform::chainEnabled(*this) && onClick)
        onClick();
}

// ------------------------------------------------------ the bar by its keys

bool QtForm::menusHaveKeyboard() const
{
    // A drop-down is open, or the bar is navigated by keyboard (Alt, or
    // Escape from a drop-down): the menus' own keys rule (arrows, Enter,
    // Escape, Space). A key they pass over goes on to the window, and is
    // still not the game's. A bar that kept the focus after leaving keyboard
    // mode (nothing lit) has no keyboard to rule.
    QWidget* popup = QApplication::activePopupWidget();
    QMenuBar* bar = window_->menuBar();
    return (popup != nullptr && owns(popup)) || (bar->hasFocus() && bar->activeAction() != nullptr);
}

void QtForm::leaveMenus()
{
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!owns(popup))
            break;
        popup->close();
    }
    window_->menuBar()->setActiveAction(nullptr);
    focusGame();
}

void QtForm::openMenuBar()
{
    // Qt opens the menu bar on Alt alone. F10 opens the first entry that
    // can be chosen, its first item lit; from there Qt's keys rule: the
    // arrows move (past disabled entries and fillers), Enter chooses, Escape
    // goes back to the bar and then leaves it.
    QMenuBar* bar = window_->menuBar();
    for (QAction* entry : bar->actions()) {
        if (!entry->isEnabled() || !entry->isVisible() || entry->isSeparator() || entry->text().isEmpty())
            continue;
        bar->setActiveAction(entry);
        if (QMenu* menu = entry->menu()) {
            for (QAction* item : menu->actions()) {
                if (item->isEnabled() && item->isVisible() && !item->isSeparator()) {
                    menu->setActiveAction(item);
                    break;
                }
            }
        }
        return;
    }
}

}  // namespace platform::qt
