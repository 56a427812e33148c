/*
 * A fake desktop for tests, kept behind the platform interface. Windows live in a map keyed by
 * handle; a separate list holds their stacking order. Screen reads stack the drawn windows over
 * the desktop colour, and device-context reads see only the visible part of a window. Time, sleeps
 * and threads go through a FakeClock, whose frames step the time listeners. Hung window threads
 * delay or queue changes to their windows. Sounds, beeps and message boxes are recorded under a
 * second mutex, servicesMutex_. Listeners and mouse and key handlers are copied under the desktop
 * lock and called outside it.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/lock.h"
#include "platform/stop.h"

namespace fr {

namespace {
// What a screen read yields inside a window's rect but outside its client area, in screenPixel and
// captureScreen alike.
constexpr ColorRef kFrameColour = rgb(128, 128, 128);

// The random numbers of a thread started by a fake.
struct ThreadRandom {
    const FakePlatform* owner = nullptr;
    std::mt19937 engine;
    // Scripted values are used first, in order; the engine takes over once they run out.
    std::vector<int> scripted;
    std::size_t scriptedNext = 0;
};
// Thread-local, so each started thread draws from its own stream and never takes mutex_ for a
// random number.
thread_local ThreadRandom tRandom;
}  // namespace

FakePlatform::FakePlatform(Size display) : display_(display) {}

WindowHandle FakePlatform::addWindow(Point clientOrigin, Size clientSize, ColorRef fill) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Handles come from nextHandle_ in steps of 0x10, and the device context of a window is
    // derived from its handle.
    FakeWindow w;
    w.handle = nextHandle_;
    nextHandle_ += 0x10;
    w.clientSize = clientSize;
    // The outer rect is the client rect grown by clientOffset on every side. For example, a
    // 200x100 client at (100,50) with an offset of (4,20) spans (96,30)-(304,170).
    w.windowRect = Rect{clientOrigin.x - w.clientOffset.x, clientOrigin.y - w.clientOffset.y,
                        clientOrigin.x + clientSize.width + w.clientOffset.x,
                        clientOrigin.y + clientSize.height + w.clientOffset.y};
    // Client pixels are row-major, width times height, all set to fill.
    w.pixels.assign(static_cast<std::size_t>(clientSize.width) * clientSize.height, fill);
    const WindowHandle h = w.handle;
    windows_.emplace(h, std::move(w));
    // The back of order_ is the top of the stack.
    order_.push_back(h);
    return h;
}

// Throws out_of_range for an unknown handle. The reference is still used after the lock is
// released, so callers that mutate it must hold mutex_ themselves.
FakeWindow& FakePlatform::window(WindowHandle w) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = windows_.find(w);
    if (it == windows_.end()) throw std::out_of_range("no such fake window");
    return it->second;
}

std::vector<WindowHandle> FakePlatform::zOrder() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<WindowHandle> top;
    std::vector<WindowHandle> rest;
    // Walks order_ from the back, so the result is top first. Windows in the topmost band come
    // before all others, and each band keeps its relative order. For example, order_ [A,B,C] with
    // B topmost gives [B,C,A].
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        (windows_.at(*it).topmost ? top : rest).push_back(*it);
    }
    top.insert(top.end(), rest.begin(), rest.end());
    return top;
}

void FakePlatform::bringToTop(WindowHandle w) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = std::find(order_.begin(), order_.end(), w);
    // An unknown handle is ignored. Otherwise the window moves to the back of order_, which is the
    // top of its band.
    if (it == order_.end()) return;
    order_.erase(it);
    order_.push_back(w);
}

void FakePlatform::moveClientTo(WindowHandle w, Point clientOrigin) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    FakeWindow& win = window(w);
    // The outer size is kept and the rect is moved so that the client origin lands on
    // clientOrigin. The client size and pixels are unchanged.
    const int width = win.windowRect.width();
    const int height = win.windowRect.height();
    win.windowRect.left = clientOrigin.x - win.clientOffset.x;
    win.windowRect.top = clientOrigin.y - win.clientOffset.y;
    win.windowRect.right = win.windowRect.left + width;
    win.windowRect.bottom = win.windowRect.top + height;
}

void FakePlatform::setDisplaySize(Size s) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    display_ = s;
}

int FakePlatform::onTimeAdvance(std::function<void(std::uint32_t)> listener) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Each listener gets its id from a counter; removeTimeListener uses that id.
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void FakePlatform::removeTimeListener(int id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    listeners_.erase(id);
}

void FakePlatform::advance(int ms) {
    clock_.advance(ms);
}

// The clock calls it outside its own lock; the listeners run outside the
// desktop's lock too, as they read and redraw windows.
void FakePlatform::stepFrames(std::uint32_t now) {
    // The listeners are copied under the lock, so a listener may add or remove listeners while the
    // copies run.
    std::vector<std::function<void(std::uint32_t)>> listeners;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        for (auto& [id, l] : listeners_) listeners.push_back(l);
    }
    for (auto& l : listeners) l(now);
}

std::thread FakePlatform::startThread(std::function<void()> body) {
    std::uint32_t seed;
    std::uint32_t order;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // The seed and the start order are taken when the thread is created, not when it runs. A
        // thread's stream therefore depends only on the seed and on how many threads were started
        // before it, not on scheduling.
        seed = seed_;
        order = threadsStarted_++;
    }
    return clock_.startThread([this, seed, order, body = std::move(body)] {
        std::seed_seq seq{seed, order};
        tRandom.engine.seed(seq);
        tRandom.scripted.clear();
        tRandom.scriptedNext = 0;
        tRandom.owner = this;
        // The destructor clears owner even when body throws, so a later use of this thread-local
        // by another platform is not mistaken for this one.
        struct End {
            ~End() { tRandom.owner = nullptr; }
        } end;
        body();
    });
}

void FakePlatform::joinThread(std::thread& thread) {
    clock_.join(thread);
}

void FakePlatform::scriptRandom(std::vector<int> values) {
    // On a thread started here, only that thread's script is replaced; elsewhere the shared script
    // is replaced.
    if (tRandom.owner == this) {
        tRandom.scripted = std::move(values);
        tRandom.scriptedNext = 0;
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    scripted_ = std::move(values);
    scriptedNext_ = 0;
}

void FakePlatform::seedRandom(std::uint32_t seed) {
    // On a started thread, only its own engine is reseeded. Elsewhere both the shared engine and
    // seed_ change, so threads started afterwards derive their streams from the new seed.
    if (tRandom.owner == this) {
        tRandom.engine.seed(seed);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    engine_.seed(seed);
    seed_ = seed;
}

const FakeWindow* FakePlatform::windowOfDc(DeviceContext dc) const {
    // A device context is a handle offset by kDcBase; smaller values match no window. Callers hold
    // mutex_, because this function and windowAt read windows_ without locking.
    if (dc < kDcBase) return nullptr;
    auto it = windows_.find(dc - kDcBase);
    return it == windows_.end() ? nullptr : &it->second;
}

const FakeWindow* FakePlatform::windowAt(int sx, int sy) const {
    // Returns the first window in z-order that drawn() accepts and whose outer rect contains the
    // screen point.
    for (WindowHandle h : zOrder()) {
        const FakeWindow& w = windows_.at(h);
        if (!drawn(w)) continue;
        const Rect& r = w.windowRect;
        if (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom) return &w;
    }
    return nullptr;
}

ColorRef FakePlatform::screenPixel(int x, int y) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Returns kClrInvalid off the display, the desktop colour where no window is, the frame colour
    // outside a client area, and otherwise the client pixel.
    if (x < 0 || y < 0 || x >= display_.width || y >= display_.height) return kClrInvalid;
    const FakeWindow* w = windowAt(x, y);
    if (w == nullptr) return desktop_;
    const Point o = w->clientOrigin();
    const int cx = x - o.x;
    const int cy = y - o.y;
    if (cx < 0 || cy < 0 || cx >= w->clientSize.width || cy >= w->clientSize.height) return kFrameColour;
    return w->pixel(cx, cy);
}

void FakePlatform::setReadHook(std::function<void()> hook) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    readHook_ = std::move(hook);
}

void FakePlatform::refreshPixels() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    runReadHook();
}

void FakePlatform::runReadHook() {
    // inReadHook_ stops the hook from re-entering when it reads pixels itself; the recursive
    // mutex_ lets it do so on the same thread. The hook runs with mutex_ held.
    if (!readHook_ || inReadHook_) return;
    inReadHook_ = true;
    readHook_();
    inReadHook_ = false;
}

ColorRef FakePlatform::getPixel(DeviceContext dc, int x, int y) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The hook runs before the lookup, so the read sees pixels the hook has just refreshed.
    runReadHook();
    const FakeWindow* w = windowOfDc(dc);
    if (w == nullptr || !drawn(*w)) return kClrInvalid;
    if (x < 0 || y < 0 || x >= w->clientSize.width || y >= w->clientSize.height) return kClrInvalid;
    // Like a window DC on a real desktop: only the pixels of the window that
    // are visible on the display can be read.
    const Point o = w->clientOrigin();
    // The client pixel's screen point must be on the display, and the top drawn window there must
    // be this window. A pixel covered by another window, or by a frame, reads as kClrInvalid.
    const int sx = o.x + x;
    const int sy = o.y + y;
    if (sx < 0 || sy < 0 || sx >= display_.width || sy >= display_.height) return kClrInvalid;
    if (windowAt(sx, sy) != w) return kClrInvalid;
    return w->pixel(x, y);
}

bool FakePlatform::dcOrigin(DeviceContext dc, Point& origin) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const FakeWindow* w = windowOfDc(dc);
    if (w == nullptr) return false;
    origin = w->clientOrigin();
    return true;
}

Size FakePlatform::displaySize() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return display_;
}

bool FakePlatform::captureScreen(const Rect& r, RawPixels& out) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    runReadHook();
    // Counts every call, including rejected ones.
    ++captures_;
    // The rect must be non-empty and lie wholly on the display, or nothing is written.
    if (r.empty() || r.left < 0 || r.top < 0 || r.right > display_.width || r.bottom > display_.height) return false;
    out.width = r.width();
    out.height = r.height();
    // out.bgr is packed three bytes per pixel, top row first, with no row padding.
    out.bgr.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    // The z-order is taken once per capture; the screen is the first drawn
    // window at each point, else the desktop.
    std::vector<const FakeWindow*> stack;
    // Windows that drawn() rejects are left out here, once, rather than rechecked at every pixel.
    for (WindowHandle h : zOrder()) {
        const FakeWindow& w = windows_.at(h);
        if (drawn(w)) stack.push_back(&w);
    }
    std::size_t k = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            ColorRef c = desktop_;
            // The first window in the stack that contains the point decides the pixel, so lower
            // windows never show through, not even through a frame.
            for (const FakeWindow* w : stack) {
                const Rect& wr = w->windowRect;
                if (x < wr.left || x >= wr.right || y < wr.top || y >= wr.bottom) continue;
                const Point o = w->clientOrigin();
                const int cx = x - o.x;
                const int cy = y - o.y;
                const bool inClient = cx >= 0 && cy >= 0 && cx < w->clientSize.width && cy < w->clientSize.height;
                c = inClient ? w->pixel(cx, cy) : kFrameColour;
                break;
            }
            // Bits 16–23 of the colour go first, then bits 8–15, then the low byte.
            out.bgr[k++] = static_cast<std::uint8_t>(c >> 16);
            out.bgr[k++] = static_cast<std::uint8_t>(c >> 8);
            out.bgr[k++] = static_cast<std::uint8_t>(c);
        }
    }
    return true;
}

std::uint32_t FakePlatform::tickCount() {
    return clock_.now();
}

void FakePlatform::sleep(int ms) {
    clock_.sleep(ms);
}

int FakePlatform::randomBetween(int lo, int hi) {
    // An empty or inverted range returns lo without using a scripted value or advancing an engine.
    if (hi <= lo) return lo;
    if (tRandom.owner == this) {
        if (tRandom.scriptedNext < tRandom.scripted.size()) {
            // Scripted values are clamped into the range. For example, a scripted 7 asked for
            // between 1 and 5 yields 5.
            return std::clamp(tRandom.scripted[tRandom.scriptedNext++], lo, hi);
        }
        std::uniform_int_distribution<int> pick(lo, hi);
        return pick(tRandom.engine);
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (scriptedNext_ < scripted_.size()) return std::clamp(scripted_[scriptedNext_++], lo, hi);
    std::uniform_int_distribution<int> pick(lo, hi);
    return pick(engine_);
}

WindowHandle FakePlatform::addTitledWindow(std::string className, std::string title, std::uint32_t threadId,
                                           Point clientOrigin, Size clientSize, ColorRef fill) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // addWindow takes mutex_ again, which the recursive mutex allows. The new window is never seen
    // without its class, title and thread.
    const WindowHandle h = addWindow(clientOrigin, clientSize, fill);
    FakeWindow& w = windows_.at(h);
    w.className = std::move(className);
    w.title = std::move(title);
    w.threadId = threadId;
    return h;
}

void FakePlatform::destroyWindow(WindowHandle w) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // An unknown handle is ignored. The destroyed window stops being the foreground window.
    const FakeWindow* gone = find(w);
    if (gone == nullptr) return;
    const std::uint32_t thread = gone->threadId;
    windows_.erase(w);
    order_.erase(std::remove(order_.begin(), order_.end(), w), order_.end());
    if (foreground_ == w) foreground_ = 0;
    // A thread without windows is a program that has ended: nothing waits for it any more.
    for (const auto& [handle, other] : windows_)
        if (other.threadId == thread) return;
    // Any changes still queued for the thread are dropped with its hung state.
    hungThreads_.erase(thread);
    hungLines_.erase(thread);
}

namespace {
// The wait for a hung window's thread belongs to its caller alone. A stop ends
// it at once, without a throw: it may be the release of a held button while
// the caller's thread unwinds.
void waitForHungThread(FakePlatform& p, int ms) {
    // A zero or negative wait returns at once without touching the clock. RunStopped is swallowed,
    // so the caller returns normally even on a stopped run.
    if (ms <= 0) return;
    try {
        p.sleep(ms);
    } catch (const RunStopped&) {
    }
}
}  // namespace

void FakePlatform::setHung(WindowHandle w, bool hung) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const FakeWindow* win = find(w);
    if (win == nullptr) return;
    const std::uint32_t thread = win->threadId;
    // Marking a thread hung records only the thread. Nothing waits until a change or message is
    // sent to one of its windows.
    if (hung) {
        hungThreads_.insert(thread);
        return;
    }
    hungThreads_.erase(thread);
    const auto line = hungLines_.find(thread);
    if (line == hungLines_.end()) return;
    // The thread answers again: what waited for it takes effect, in order.
    const HungLine waited = std::move(line->second);
    hungLines_.erase(line);
    for (const auto& [handle, change] : waited.changes) {
        if (FakeWindow* target = find(handle)) change(*target);
    }
}

int FakePlatform::hungMessageWait(std::uint32_t threadId) const {
    const auto line = hungLines_.find(threadId);
    // Without a line of waiting calls, a message waits the full mouse-message bound. Within a
    // line, it waits what is left of the answer bound since the line began, and never less than
    // zero.
    if (line == hungLines_.end()) return kMouseMessageTimeoutMs;
    // Unsigned subtraction of tick counts stays correct across a wrap of the 32-bit clock. For
    // example, a 5000 ms bound with a line begun at tick 1000 leaves 2000 ms at tick 4000.
    const auto waited = static_cast<std::int32_t>(clock_.now() - line->second.since);
    return std::max(0, kWindowAnswerTimeoutMs - waited);
}

// Returns true only when the change was applied at once, on a thread that is not hung.
bool FakePlatform::actThroughThread(WindowHandle window, std::function<void(FakeWindow&)> change, bool evenIfHung) {
    int wait = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        FakeWindow* w = find(window);
        if (w == nullptr) return false;
        if (hungThreads_.count(w->threadId) == 0) {
            change(*w);
            return true;
        }
        const std::uint32_t now = clock_.now();
        // The first call for a hung thread starts its line, and later calls keep that start. A
        // series of calls therefore shares one bound instead of each waiting the full bound.
        auto [line, fresh] = hungLines_.try_emplace(w->threadId);
        if (fresh) line->second.since = now;
        wait = kWindowAnswerTimeoutMs - static_cast<std::int32_t>(now - line->second.since);
        // With evenIfHung, the change is queued and runs when the thread answers. Otherwise only a
        // no-op entry is queued, and only while time is left, so the change itself is lost.
        if (evenIfHung) {
            line->second.changes.emplace_back(window, std::move(change));
        } else if (wait > 0) {
            line->second.changes.emplace_back(window, [](FakeWindow&) {});
        }
    }
    // The wait happens outside mutex_, so other threads can use the desktop while this caller
    // waits on the clock.
    waitForHungThread(*this, wait);
    return false;
}

// Lets a caller make several desktop changes with no other thread seeing the desktop in between.
void FakePlatform::withDesktopLocked(const std::function<void()>& change) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    change();
}

FakeWindow* FakePlatform::find(WindowHandle w) {
    auto it = windows_.find(w);
    return it == windows_.end() ? nullptr : &it->second;
}

std::vector<WindowHandle> FakePlatform::visibleTopLevelWindows() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<WindowHandle> out;
    // Visible windows, top first.
    for (WindowHandle h : zOrder()) {
        if (windows_.at(h).visible) out.push_back(h);
    }
    return out;
}

std::string FakePlatform::windowClassName(WindowHandle window) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const FakeWindow* w = find(window);
    return w == nullptr ? std::string() : w->className;
}

std::string FakePlatform::windowTitle(WindowHandle window) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ++titleReads_;
    const FakeWindow* w = find(window);
    return w == nullptr ? std::string() : w->title;
}

std::uint32_t FakePlatform::windowThreadId(WindowHandle window) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const FakeWindow* w = find(window);
    return w == nullptr ? 0 : w->threadId;
}

std::vector<WindowHandle> FakePlatform::threadWindows(std::uint32_t threadId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<WindowHandle> out;
    for (WindowHandle h : zOrder()) {
        if (windows_.at(h).threadId == threadId) out.push_back(h);
    }
    return out;
}

void FakePlatform::showWindow(WindowHandle window, bool show) {
    const bool madeNow = actThroughThread(window, [show](FakeWindow& w) {
        w.visible = show;
        // Showing a window also clears its minimised state.
        if (show) w.minimised = false;
    });
    // A show activates the window only when made at once, as a band change does.
    if (show && madeNow) FakePlatform::setForegroundWindow(window);
}

void FakePlatform::setTopmost(WindowHandle window, bool topmost) {
    // Either way the window goes to the top of its band; it is activated only
    // by a change made at once, never by one that waited for a hung thread.
    const bool madeNow = actThroughThread(window, [this, topmost](FakeWindow& w) {
        w.topmost = topmost;
        // The band is changed before the raise, so bringToTop moves the window to the top of its
        // new band.
        bringToTop(w.handle);
    });
    // This desktop's own switch: a platform derived from it sees the change
    // of band, not a switch asked for.
    if (madeNow) FakePlatform::setForegroundWindow(window);
}

bool FakePlatform::isTopmost(WindowHandle window) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const FakeWindow* w = find(window);
    return w != nullptr && w->topmost;
}

bool FakePlatform::windowRect(WindowHandle window, Rect& out) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const FakeWindow* w = find(window);
    if (w == nullptr) return false;
    out = w->windowRect;
    return true;
}

bool FakePlatform::clientRect(WindowHandle window, Rect& out) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const FakeWindow* w = find(window);
    if (w == nullptr) return false;
    out = Rect{0, 0, w->clientSize.width, w->clientSize.height};
    return true;
}

void FakePlatform::moveWindow(WindowHandle window, const Rect& to) {
    actThroughThread(window, [to](FakeWindow& w) {
        // The frame thickness is kept: the new client size is the new outer size minus the old
        // frame, with a floor of zero. For example, a 216x150 window with a 200x100 client, moved
        // to 316x250, gets a 300x200 client.
        const Size client{std::max(0, to.width() - (w.windowRect.width() - w.clientSize.width)),
                          std::max(0, to.height() - (w.windowRect.height() - w.clientSize.height))};
        if (!(client == w.clientSize)) {
            w.clientSize = client;
            // Pixels are reset to 0 only when the client size changes; a pure move keeps them.
            w.pixels.assign(static_cast<std::size_t>(client.width) * client.height, 0);
        }
        w.windowRect = to;
    });
}

void FakePlatform::enableWindow(WindowHandle window, bool enable) {
    actThroughThread(window, [enable](FakeWindow& w) { w.enabled = enable; });
}

bool FakePlatform::isWindowEnabled(WindowHandle window) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const FakeWindow* w = find(window);
    return w != nullptr && w->enabled;
}

bool FakePlatform::isIconic(WindowHandle window) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const FakeWindow* w = find(window);
    return w != nullptr && w->minimised;
}

void FakePlatform::setForegroundWindow(WindowHandle window) {
    // As the Win32 platform: the thread is asked first, and one that does not
    // answer is never switched to, now or later.
    actThroughThread(
        window,
        [this](FakeWindow& w) {
            foreground_ = w.handle;
            bringToTop(w.handle);
        },
        false);
}

void FakePlatform::setForegroundFromOutside(WindowHandle window) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    foreground_ = window;
}

WindowHandle FakePlatform::foregroundWindow() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return foreground_;
}

DeviceContext FakePlatform::getWindowDc(WindowHandle window) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // An unknown window yields device context 0, and the open count is left unchanged.
    if (find(window) == nullptr) return 0;
    ++openDcs_;
    return dcOf(window);
}

void FakePlatform::releaseWindowDc(WindowHandle window, DeviceContext dc) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A device context that does not belong to the window, or a release with none open, is
    // ignored, so openDcs_ never goes below zero.
    if (dc != dcOf(window) || openDcs_ == 0) return;
    --openDcs_;
}

bool FakePlatform::sendMouseMessage(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                                    std::uint32_t lParam) {
    std::function<void(std::uint32_t, std::uint32_t, std::uint32_t)> handler;
    int hungWait = -1;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        FakeWindow* w = find(window);
        if (w == nullptr) return false;
        // A hung thread's window records the message in timedOut instead of handling it, and its
        // handler is never called for it.
        if (hungThreads_.count(w->threadId) != 0) {
            w->timedOut.push_back(message);
            hungWait = hungMessageWait(w->threadId);
        }
        // The handler is copied under the lock, so destroying the window while the handler runs
        // does not pull it away.
        handler = w->onMouseMessage;
    }
    if (hungWait >= 0) {
        // The sender waits out the bound, as on a real desktop (behind a
        // line of calls found hung, what is left of it); only the sender: the
        // other threads' time goes on as usual meanwhile.
        waitForHungThread(*this, hungWait);
        return false;
    }
    // Handled outside the desktop's lock: the handler reads and redraws windows.
    if (handler) handler(message, wParam, lParam);
    return true;
}

void FakePlatform::keyEvent(int virtualKey, bool up) {
    std::function<void(int, bool)> handler;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // A key goes only to the foreground window. With none, or with a destroyed one, it is
        // counted in lostKeys_ and dropped.
        const FakeWindow* w = find(foreground_);
        if (w == nullptr) {
            ++lostKeys_;
            return;
        }
        handler = w->onKey;
    }
    if (handler) handler(virtualKey, up);
}

void FakePlatform::playSoundLoop(std::span<const std::uint8_t> wav) {
    // The tick is read before servicesMutex_ is taken, so the clock's lock is never taken while
    // servicesMutex_ is held.
    const std::uint32_t at = tickCount();
    std::lock_guard<std::mutex> lock(servicesMutex_);
    soundLoops_.push_back({wav.size(), at});
    soundPlaying_ = true;
}

void FakePlatform::stopAllSound() {
    const std::uint32_t at = tickCount();
    std::lock_guard<std::mutex> lock(servicesMutex_);
    soundStops_.push_back(at);
    soundPlaying_ = false;
}

void FakePlatform::beep(int frequency, int durationMs) {
    {
        const std::uint32_t at = tickCount();
        std::lock_guard<std::mutex> lock(servicesMutex_);
        beeps_.push_back({frequency, durationMs, at});
    }
    // A beep blocks for its tone but is no wait of the run: a stop only makes
    // the caller's next wait throw.
    try {
        // The beep is recorded before the wait, so it is visible as soon as it starts.
        sleep(durationMs);
    } catch (const RunStopped&) {
    }
}

std::vector<FakeSoundLoop> FakePlatform::soundLoops() const {
    std::lock_guard<std::mutex> lock(servicesMutex_);
    return soundLoops_;
}

std::vector<std::uint32_t> FakePlatform::soundStops() const {
    std::lock_guard<std::mutex> lock(servicesMutex_);
    return soundStops_;
}

bool FakePlatform::soundPlaying() const {
    std::lock_guard<std::mutex> lock(servicesMutex_);
    return soundPlaying_;
}

std::vector<FakeBeep> FakePlatform::beeps() const {
    std::lock_guard<std::mutex> lock(servicesMutex_);
    return beeps_;
}

std::vector<FakeMessageBox> FakePlatform::messageBoxes() const {
    std::lock_guard<std::mutex> lock(servicesMutex_);
    return boxes_;
}

int FakePlatform::answerMessageBoxes() {
    int answered = 0;
    {
        std::lock_guard<std::mutex> lock(servicesMutex_);
        // boxes_ and boxWaiters_ are parallel: every push to one pushes to the other. k therefore
        // indexes the waiter of box k, which is null for a box that is not waited on.
        for (std::size_t k = 0; k < boxes_.size(); ++k) {
            if (!boxes_[k].open) continue;
            boxes_[k].open = false;
            wakeBlocked(boxWaiters_[k]);
            ++answered;
        }
    }
    boxesChanged_.notify_all();
    return answered;
}

// With servicesMutex_ held.
void FakePlatform::wakeCountWaiters() {
    // Every waiter whose count has been reached is let run again. It still rechecks the count
    // under the lock before returning.
    for (const auto& [count, token] : countWaiters_)
        if (boxes_.size() >= count) wakeBlocked(token);
}

bool FakePlatform::waitForMessageBoxes(std::size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(servicesMutex_);
    // When enough boxes are already up, the function returns without giving up the caller's turn.
    if (boxes_.size() >= count) return true;
    // The clock's other threads run meanwhile; the box that makes the count
    // lets this one run again.
    std::optional<BlockedScope> waiting;
    waiting.emplace();
    const auto entry = std::make_pair(count, waiting->token());
    countWaiters_.push_back(entry);
    const bool came =
        boxesChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return boxes_.size() >= count; });
    // The entry is removed by value; its token is unique to this scope.
    countWaiters_.erase(std::find(countWaiters_.begin(), countWaiters_.end(), entry));
    // The lock is released before the scope ends, so the thread takes its turn back without
    // holding servicesMutex_.
    lock.unlock();
    waiting.reset();
    return came;
}

namespace {

// The lock the calling thread's box unlocks once it is up.
thread_local Lock* tHeldUntilShown = nullptr;

// The exchange clears the pointer, so the held lock is unlocked at most once per box.
void releaseHeldUntilShown() {
    if (Lock* held = std::exchange(tHeldUntilShown, nullptr)) held->unlock();
}

}  // namespace

// Returns the outer rect of the window the box is over, or an empty Rect for 0 or a destroyed
// window.
Rect FakePlatform::rectUnderBox(WindowHandle over) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const FakeWindow* w = over != 0 ? find(over) : nullptr;
    return w != nullptr ? w->windowRect : Rect{};
}

Rect FakePlatform::boxRectOver(WindowHandle over) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Rect around{0, 0, display_.width, display_.height};
    if (const FakeWindow* w = over != 0 ? find(over) : nullptr) around = w->windowRect;
    // The box is centred on the window, or on the display when there is none, and clamped onto the
    // display. For example, a 200-wide box centred at x=950 on a 1024-wide display gets left =
    // clamp(850, 0, 824) = 824.
    const auto place = [](int centre, int size, int screen) {
        return std::clamp(centre - size / 2, 0, std::max(0, screen - size));
    };
    const int left = place((around.left + around.right) / 2, kFakeBoxSize.width, display_.width);
    const int top = place((around.top + around.bottom) / 2, kFakeBoxSize.height, display_.height);
    return Rect{left, top, left + kFakeBoxSize.width, top + kFakeBoxSize.height};
}

void FakePlatform::showMessageBoxUnlocking(const std::string& text, const std::string& caption, std::uint32_t flags,
                                           Lock& held, WindowHandle over) {
    // The held lock is unlocked either inside showMessageBox once the box is recorded, or at
    // return if showMessageBox throws first. The thread never keeps it while it waits.
    tHeldUntilShown = &held;
    struct Release {
        ~Release() { releaseHeldUntilShown(); }
    } atReturn;
    // Virtual: a test's desktop that answers its boxes itself sees this one too.
    showMessageBox(text, caption, flags, over);
}

void FakePlatform::showMessageBox(const std::string& text, const std::string& caption, std::uint32_t flags,
                                  WindowHandle over) {
    const StopSource* run = currentRun();
    // A run already stopped throws before any box is recorded.
    if (run != nullptr && run->stopRequested()) throw RunStopped{};
    const std::uint32_t at = tickCount();
    const Rect overRect = rectUnderBox(over);
    const Rect rect = boxRectOver(over);
    std::size_t index = 0;
    // Waiting for a person is no running for the shared clock; the answer or
    // the stop lets the thread run again. The box is up before the thread
    // gives up its turn.
    std::optional<BlockedScope> waiting;
    {
        std::lock_guard<std::mutex> lock(servicesMutex_);
        // The box's index is taken under the lock; the stop callback and the wait below use it.
        index = boxes_.size();
        boxes_.push_back({text, caption, flags, false, at, true, over, overRect, rect});
        releaseHeldUntilShown();  // the box is up
        wakeCountWaiters();
        waiting.emplace();
        boxWaiters_.push_back(waiting->token());
    }
    boxesChanged_.notify_all();
    std::optional<OnStop> wake;
    if (run != nullptr) {
        // On a stop, the callback wakes this box's waiting thread and notifies, so the wait below
        // can see the stop.
        wake.emplace(*run, [this, index] {
            {
                std::lock_guard<std::mutex> lock(servicesMutex_);
                wakeBlocked(boxWaiters_[index]);
            }
            boxesChanged_.notify_all();
        });
    }
    std::unique_lock<std::mutex> lock(servicesMutex_);
    // Waits until the box is answered or the run is stopped.
    boxesChanged_.wait(lock, [&] { return !boxes_[index].open || (run != nullptr && run->stopRequested()); });
    // A stop closes the box as if OK had been pressed.
    boxes_[index].open = false;
    // The token is cleared because the scope it names is about to end.
    boxWaiters_[index] = nullptr;
    lock.unlock();
    // The stop callback is dropped before the scope whose token it wakes.
    wake.reset();
    waiting.reset();
    // The box is already closed and its turn retaken when the stop throws.
    if (run != nullptr && run->stopRequested()) throw RunStopped{};
}

void FakePlatform::showMessageBoxAsync(const std::string& text, const std::string& caption, std::uint32_t flags,
                                       WindowHandle over) {
    // Unlike showMessageBox, this call neither checks for a stop nor waits. The box is recorded
    // with a null waiter, which keeps boxWaiters_ parallel to boxes_.
    const std::uint32_t at = tickCount();
    const Rect overRect = rectUnderBox(over);
    const Rect rect = boxRectOver(over);
    {
        std::lock_guard<std::mutex> lock(servicesMutex_);
        boxes_.push_back({text, caption, flags, true, at, true, over, overRect, rect});
        boxWaiters_.push_back(nullptr);
        wakeCountWaiters();
    }
    boxesChanged_.notify_all();
}

}  // namespace fr
