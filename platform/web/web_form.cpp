#include "platform/web/web_form.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>

#include "platform/keys.h"
#include "platform/scoped_flag.h"
#include "platform/web/page.h"
#include "platform/web/web_application.h"
#ifdef PICOTAM_WEB_HOOK
#include "platform/web/test_hook.h"
#endif

namespace platform::web {

namespace {

// The window whose menu the page asks about.
const WebForm* menuSource = nullptr;

// Surface pixels (0x00RRGGBB) as opaque RGBA bytes.
void toRgba(const Pixel* from, std::size_t count, std::uint8_t* to)
{
    for (std::size_t i = 0; i < count; ++i, to += 4) {
        const Pixel p = from[i];
        to[0] = std::uint8_t(p >> 16);
        to[1] = std::uint8_t(p >> 8);
        to[2] = std::uint8_t(p);
        to[3] = 0xff;
    }
}

}  // namespace

}  // namespace platform::web

// Called by the page's menu: whether entry index takes a choice, by the
// rule every backend keeps (platform::chainEnabled).
extern "C" EMSCRIPTEN_KEEPALIVE int picotam_menu_chain_enabled(int index)
{
    using platform::web::menuSource;
    return menuSource != nullptr && menuSource->menuChainEnabled(index) ? 1 : 0;
}

namespace platform::web {

std::vector<std::uint8_t> toRgba(const Surface& picture)
{
    std::vector<std::uint8_t> rgba(std::size_t(picture.width()) * std::size_t(picture.height()) * 4);
    toRgba(picture.pixels().data(), picture.pixels().size(), rgba.data());
    return rgba;
}

// ----------------------------------------------------------------- buttons

void WebButton::setVisible(bool on)
{
    visible_ = on;
    update();
}

void WebButton::setEnabled(bool on)
{
    enabled_ = on;
    update();
}

void WebButton::setName(const std::string& name) { page::setButtonName(index_, name); }

void WebButton::setTop(int top)
{
    top_ = top;
#ifdef PICOTAM_WEB_HOOK
    top_ += planted;
#endif
    update();
}

void WebButton::update() const { page::setButton(index_, visible_, enabled_, top_); }

// -------------------------------------------------------------- menu items

void WebMenuItem::setEnabled(bool on)
{
    enabled_ = on;
    page::setMenuItemEnabled(index_, on);
}

// -------------------------------------------------------------------- form

WebForm::WebForm(WebApplication& app) : app_(app), timers_([&app] { return app.clock(); })
{
    setClientSize(320, 360);
    menuSource = this;
}

WebForm::~WebForm()
{
    if (menuSource == this)
        menuSource = nullptr;
}

bool WebForm::menuChainEnabled(int index) const
{
    return index >= 0 && std::size_t(index) < menuItems_.size() && chainEnabled(*menuItems_[std::size_t(index)]);
}

void WebForm::setCaption(const std::string& caption)
{
    startUpSlice();
    page::setCaption(caption);
}

// The site's own icon files (icon.png, the manifest's) show the game's icon;
// a picture made by the page would need a data: address, which a strict
// Content-Security-Policy refuses.
void WebForm::setIcon(const Surface&) { }

void WebForm::setClientSize(int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == clientWidth_ && height == clientHeight_)
        return;
    startUpSlice();
    // What the board showed stays at its top left; the rest is black.
    std::vector<std::uint8_t> board(std::size_t(width) * std::size_t(height) * 4, 0);
    for (std::size_t i = 3; i < board.size(); i += 4)
        board[i] = 0xff;
    const int keepWidth = std::min(width, clientWidth_);
    for (int y = 0; y < std::min(height, clientHeight_); ++y)
        std::copy_n(board_.begin() + std::ptrdiff_t(y) * clientWidth_ * 4, keepWidth * 4,
                    board.begin() + std::ptrdiff_t(y) * width * 4);
    board_ = std::move(board);
    clientWidth_ = width;
    clientHeight_ = height;
    page::setClientSize(width, height);
    // Until the game first draws, the board is black on the page as here:
    // nothing to send (the window's first size, as it starts).
    if (presented_) {
        startUpSlice();
        page::present(board_.data(), width, height);
    }
}

void WebForm::setEnabled(bool on)
{
    enabled_ = on;
    page::setEnabled(on);
}

void WebForm::setHandCursor() { page::setHandCursor(); }

void WebForm::present(const Surface& picture)
{
    startUpSlice();
    // The board shows the picture over what it showed before, clipped to both.
    const int width = std::min(picture.width(), clientWidth_);
    const int height = std::min(picture.height(), clientHeight_);
    for (int y = 0; y < height; ++y)
        toRgba(picture.row(y), std::size_t(width), board_.data() + std::size_t(y) * std::size_t(clientWidth_) * 4);
    page::present(board_.data(), clientWidth_, clientHeight_);
    presented_ = true;
#ifdef PICOTAM_WEB_HOOK
    testHook().presented(frame(testHook().logTime(), picture.hash()));
#endif
}

#ifdef PICOTAM_WEB_HOOK
recording::Frame WebForm::frame(Millis at, std::uint64_t screen) const
{
    recording::Frame frame{at, screen, enabled_, {}, {}};
    for (const auto& b : buttons_)
        frame.buttons.push_back({b->visible(), b->enabled(), b->left(), b->top(), b->glyph});
    for (const auto& item : menuItems_)
        frame.menu.push_back(item->enabled());
    return frame;
}

void WebForm::deliver(const recording::Event& event)
{
    using recording::Kind;
    using recording::named;
    switch (event.kind) {
    case Kind::Press: {
        // On the page a press where a picture button shows reaches the
        // button, not the board: the button's element stands over it.
        for (const auto& b : buttons_) {
            if (b->visible() && b->top() < clientHeight_ && b->contains(event.a, event.b)) {
                if (event.c == int(MouseButton::Left))
                    click(b->index());
                return;
            }
        }
        // The page numbers the mouse's buttons as the browser does.
        const auto button = MouseButton(event.c);
        press(event.a, event.b, button == MouseButton::Right ? 2 : button == MouseButton::Middle ? 1 : 0);
        break;
    }
    case Kind::Key: key(event.a); break;
    case Kind::Click:
        named(buttons_, event, "button");
        click(event.a);
        break;
    case Kind::Command:
        named(menuItems_, event, "menu entry");
        command(event.a);
        break;
    case Kind::Close:
        // A close box of the desktop's: refused while the window is disabled
        // or has no system menu.
        if (closeAllowed(acceptsInput(), icons_))
            close();
        break;
    case Kind::Paint: paint(); break;
    case Kind::Tick: timers_.tick(recording::runningTimer(timers_, event), app_.clock()); break;
    case Kind::Random:
    case Kind::Clock: break;
    }
}
#endif

void WebForm::describeBoard(const std::string& name, const std::string& description)
{
    startUpSlice();
    page::describeBoard(name, description);
}

void WebForm::announce(const std::string& text) { page::announce(text); }

Button& WebForm::addButton(int left, int top, int width, int height, const Surface& glyph, Pixel transparent)
{
    startUpSlice();
    std::vector<std::uint8_t> rgba = toRgba(glyph);
    for (std::size_t i = 0; i < glyph.pixels().size(); ++i) {
        if ((glyph.pixels()[i] & 0xffffffu) == (transparent & 0xffffffu))
            rgba[i * 4 + 3] = 0;
    }
    page::addButton(left, top, width, height, rgba.data(), glyph.width(), glyph.height());
    buttons_.push_back(std::make_unique<WebButton>(int(buttons_.size()), left, top));
#ifdef PICOTAM_WEB_HOOK
    buttons_.back()->glyph = glyph.hash();
    buttons_.back()->width = width;
    buttons_.back()->height = height;
    if (testHook().plantedButton() == int(buttons_.size()) - 1)
        buttons_.back()->planted = 1;
#endif
    return *buttons_.back();
}

MenuItem& WebForm::addMenuItem(MenuItem* parent, const std::string& caption)
{
    startUpSlice();
    auto* up = static_cast<WebMenuItem*>(parent);
    page::addMenuItem(up != nullptr ? up->index() : -1, caption);
    menuItems_.push_back(std::make_unique<WebMenuItem>(int(menuItems_.size()), up, caption));
    return *menuItems_.back();
}

Timer& WebForm::addTimer(int intervalMs) { return timers_.add(intervalMs); }

void WebForm::close()
{
    if (finished_)
        return;
    finished_ = true;
    // The voice stops before the game lets go of its sounds.
    app_.sound_.shutdown();
    if (onClose)
        onClose();
    timers_.stopAll();
    page::hideWindow();
    app_.ended();
}

void WebForm::press(int x, int y, int button)
{
    if (!acceptsInput() || !onMouseDown)
        return;
    const MouseButton which = button == 2 ? MouseButton::Right : button == 1 ? MouseButton::Middle : MouseButton::Left;
    onMouseDown(which, x, y);
}

void WebForm::click(int index)
{
    if (index < 0 || std::size_t(index) >= buttons_.size())
        return;
    const WebButton& button = *buttons_[std::size_t(index)];
    // Below the board the button is out of sight and out of reach.
    const bool inSight = button.top() < clientHeight_;
    if (acceptsInput() && button.enabled() && button.visible() && inSight && button.onClick)
        button.onClick();
}

void WebForm::command(int index)
{
    if (index < 0 || std::size_t(index) >= menuItems_.size())
        return;
    const WebMenuItem& item = *menuItems_[std::size_t(index)];
    if (acceptsInput() && platform::chainEnabled(item) && item.onClick)
        item.onClick();
}

void WebForm::key(int which)
{
    if (which < 0 || which >= kGameKeyCount)
        return;
    if (acceptsInput() && onKey)
        onKey(Key(which));
}

void WebForm::paint()
{
    page::present(board_.data(), clientWidth_, clientHeight_);
    if (finished_ || painting_ || !onPaint)
        return;
    const ScopedFlag running(painting_);
    onPaint();
}

}  // namespace platform::web
