/*
 * Opens a private X connection, puts a child window into the given parent, and translates between
 * X and the editor's own Input and Scene values. Events are drained from the connection one useful
 * input at a time, and a scene is drawn into an off-screen pixmap that is copied to the window in
 * one request. The recorded size, shared by these paths, tells the window's own resizes from
 * foreign ones and decides when the pixmap is remade. Once the window is reported destroyed, a
 * flag stops further requests that name it.
 */
#include "surface.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cmath>
#include <initializer_list>
#include <new>

namespace tidewell_gain {
namespace {

// Errors on our connection while a trap is set, which Xlib can report only through one process-wide
// handler. Main thread only; no trap is nested.
Display* trapped_display = nullptr;
bool trapped_error = false;
XErrorHandler earlier_handler = nullptr;

// Xlib calls this for errors on any connection in the process, so those of other displays are
// passed to the handler that was installed before.
int on_x_error(Display* display, XErrorEvent* error) {
  if (display == trapped_display) {
    trapped_error = true;
    return 0;
  }
  return earlier_handler != nullptr ? earlier_handler(display, error) : 0;
}

// ErrorTrap: while it lives, X errors caused by our own connection are recorded instead of reaching
// the host's handler (whose default ends the process). Scoped to the calls that name windows we do not own.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) noexcept : display_(display) {
    // Errors of requests sent before the trap still belong to the earlier handler, so they are
    // collected before the handlers are exchanged.
    XSync(display_, False);
    trapped_display = display_;
    trapped_error = false;
    earlier_handler = XSetErrorHandler(&on_x_error);
  }
  ~ErrorTrap() {
    // Requests are buffered and their errors arrive later. Without this wait, an error caused
    // under the trap could reach the restored handler.
    XSync(display_, False);
    XSetErrorHandler(earlier_handler);
    trapped_display = nullptr;
    earlier_handler = nullptr;
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // True when any request made so far under the trap failed (waits for the server's answers).
  bool failed() noexcept {
    XSync(display_, False);
    return trapped_error;
  }

 private:
  // Borrowed: the connection must stay open until the trap is gone, because the destructor still
  // talks to the server.
  Display* display_;
};

// StructureNotifyMask brings the ConfigureNotify and DestroyNotify events through which next
// learns of size changes and the window's end.
constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            Button1MotionMask | KeyPressMask | StructureNotifyMask;

// Colours as 0xRRGGBB.
constexpr unsigned kBackground = 0x20262E;
constexpr unsigned kTrack = 0x39424E;
constexpr unsigned kBorder = 0x56616F;
constexpr unsigned kGainFill = 0x3FA7D6;
constexpr unsigned kPanFill = 0xE0A458;
constexpr unsigned kMeterFill = 0x6CC66C;
constexpr unsigned kClipFill = 0xE05A4F;
constexpr unsigned kText = 0xE8E8E8;
constexpr unsigned kDimText = 0x9AA4AE;
constexpr unsigned kActive = 0xFFFFFF;

unsigned long pixel_of(Display* display, unsigned rgb, unsigned long fallback) {
  XColor colour{};
  // X colour channels have 16 bits. Multiplying by 257 repeats the byte in both halves, so 0x20
  // becomes 0x2020 and 0xFF becomes the full 0xFFFF.
  colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
  colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
  colour.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
  colour.flags = DoRed | DoGreen | DoBlue;
  const int screen = DefaultScreen(display);
  if (XAllocColor(display, DefaultColormap(display, screen), &colour) == 0) return fallback;
  return colour.pixel;
}

// Tries the names in order and returns the first font the server has, or null. The caller owns the
// font and must free it.
XFontStruct* first_font(Display* display, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (XFontStruct* font = XLoadQueryFont(display, name)) return font;
  }
  return nullptr;
}

int length_of(const std::string& text) { return static_cast<int>(text.size()); }

}  // namespace

// Surface::Resources: the graphics context, fonts and colours of one surface, allocated on its connection.
// Owned by the Surface, which frees them in its destructor before closing the connection.
struct Surface::Resources {
  GC gc = nullptr;
  XFontStruct* font = nullptr;  // null when the server has no fixed font: the context's own is used
  XFontStruct* bold = nullptr;
  unsigned long background = 0, track = 0, border = 0, gain_fill = 0, pan_fill = 0, meter_fill = 0, clip_fill = 0,
                text = 0, dim = 0, active = 0;

  int ascent() const { return font != nullptr ? font->ascent : 10; }
  // Without font metrics a character is taken as 6 pixels wide, so a four-letter word counts as
  // 24.
  int width_of(XFontStruct* f, const std::string& s) const {
    return f != nullptr ? XTextWidth(f, s.data(), length_of(s)) : 6 * length_of(s);
  }
};

std::unique_ptr<Surface> Surface::open(unsigned long parent, int width, int height) noexcept {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  const int screen = DefaultScreen(display);
  const unsigned long black = BlackPixel(display, screen);
  const unsigned long white = WhitePixel(display, screen);
  const unsigned long background = pixel_of(display, kBackground, black);

  ::Window window = 0;
  {
    // The parent id comes from outside and may name no window. XCreateSimpleWindow returns an id
    // even when the server will refuse the request, so only the trap's answer tells whether the
    // window exists. The inner block ends the trap before the connection can be closed below.
    ErrorTrap trap(display);
    window = XCreateSimpleWindow(display, parent, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                 0, black, background);
    if (trap.failed()) window = 0;
  }
  if (window == 0) {
    XCloseDisplay(display);
    return nullptr;
  }

  std::unique_ptr<Surface> surface(new (std::nothrow) Surface(display, window, width, height));
  auto resources = std::unique_ptr<Resources>(new (std::nothrow) Resources);
  if (!surface || !resources) {
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return nullptr;
  }
  Resources& r = *resources;
  r.gc = XCreateGC(display, window, 0, nullptr);
  r.font = first_font(display, {"-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1", "fixed"});
  r.bold = first_font(display, {"-misc-fixed-bold-r-normal--13-*-*-*-*-*-iso8859-1"});
  // Both pointers may now name the same font, which is why the destructor compares them before
  // freeing.
  if (r.bold == nullptr) r.bold = r.font;
  r.background = background;
  // The track falls back to black like the background, the other colours to white, so that marks
  // stay visible when the server cannot allocate the colours.
  r.track = pixel_of(display, kTrack, black);
  r.border = pixel_of(display, kBorder, white);
  r.gain_fill = pixel_of(display, kGainFill, white);
  r.pan_fill = pixel_of(display, kPanFill, white);
  r.meter_fill = pixel_of(display, kMeterFill, white);
  r.clip_fill = pixel_of(display, kClipFill, white);
  r.text = pixel_of(display, kText, white);
  r.dim = pixel_of(display, kDimText, white);
  r.active = pixel_of(display, kActive, white);
  surface->resources_ = std::move(resources);

  // Events are selected before the window is mapped, so that its first Expose is not missed. The
  // flush sends the buffered requests without waiting for a later call.
  XSelectInput(display, window, kEventMask);
  XMapWindow(display, window);
  XFlush(display);
  return surface;
}

Surface::Surface(Display* display, unsigned long window, int width, int height) noexcept
    : display_(display), window_(window), width_(width), height_(height) {}

// What was made on the connection is released first and the connection closed last, after the
// trap's own block has ended, since its destructor needs the display.
Surface::~Surface() {
  if (resources_) {
    Resources& r = *resources_;
    if (r.bold != nullptr && r.bold != r.font) XFreeFont(display_, r.bold);
    if (r.font != nullptr) XFreeFont(display_, r.font);
    if (r.gc != nullptr) XFreeGC(display_, r.gc);
  }
  if (buffer_ != 0) XFreePixmap(display_, buffer_);
  if (alive_) {
    // The host may already have destroyed its window, and ours with it, before we learnt of it.
    ErrorTrap trap(display_);
    XDestroyWindow(display_, window_);
  }
  XCloseDisplay(display_);
}

int Surface::descriptor() const noexcept { return ConnectionNumber(display_); }

// Events of no interest are skipped inside the loop, so an empty result means the queue is
// drained. Callers should go on until then: events Xlib has already read into its queue no longer
// make the descriptor readable.
std::optional<Input> Surface::next() noexcept {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    switch (event.type) {
      case Expose:
        // The count says how many Expose events of the same group still follow; reporting just the
        // last turns three uncovered areas into one repaint.
        if (event.xexpose.count == 0) return Input{Input::Kind::exposed, 0, 0};
        break;
      case ConfigureNotify:
        // A mere move has the same size and is dropped. So is the echo of our own resize, because
        // resize records the new size beforehand.
        if (event.xconfigure.window == window_ &&
            (event.xconfigure.width != width_ || event.xconfigure.height != height_)) {
          width_ = event.xconfigure.width;
          height_ = event.xconfigure.height;
          return Input{Input::Kind::resized, width_, height_};
        }
        break;
      case DestroyNotify:
        if (event.xdestroywindow.window == window_) {
          alive_ = false;
          return Input{Input::Kind::gone, 0, 0};
        }
        break;
      case ButtonPress:
        if (event.xbutton.button == Button1) return Input{Input::Kind::press, event.xbutton.x, event.xbutton.y};
        break;
      case ButtonRelease:
        if (event.xbutton.button == Button1) return Input{Input::Kind::release, event.xbutton.x, event.xbutton.y};
        break;
      // Motion is reported with or without a button held; the View ignores it when nothing is
      // being dragged.
      case MotionNotify:
        return Input{Input::Kind::motion, event.xmotion.x, event.xmotion.y};
      case KeyPress:
        // Index 0 is the key's unshifted symbol, so modifiers make no difference.
        if (XLookupKeysym(&event.xkey, 0) == XK_space) return Input{Input::Kind::toggle, 0, 0};
        break;
      // Among the events dropped here is the NoExpose that the server sends after the XCopyArea in
      // paint. Treating it as a need to repaint would make painting trigger itself.
      default:
        break;
    }
  }
  return std::nullopt;
}

void Surface::resize(int width, int height) noexcept {
  // The size is stored before the request goes out, so that next recognises the resulting
  // ConfigureNotify as our own.
  width_ = width;
  height_ = height;
  if (!alive_) return;
  XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(display_);
}

void Surface::paint(const Scene& scene) noexcept {
  if (!alive_ || !resources_) return;
  const Resources& r = *resources_;
  const int w = width_;
  const int h = height_;
  // The pixmap is kept from paint to paint and replaced only when the window's size differs from
  // the one it was made for.
  if (buffer_ == 0 || buffer_width_ != w || buffer_height_ != h) {
    if (buffer_ != 0) XFreePixmap(display_, buffer_);
    buffer_ = XCreatePixmap(display_, window_, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            static_cast<unsigned>(DefaultDepth(display_, DefaultScreen(display_))));
    buffer_width_ = w;
    buffer_height_ = h;
  }
  Display* d = display_;
  const Drawable to = buffer_;
  GC gc = r.gc;
  const Layout l = layout_for(w, h, scene.bar_count);
  const auto text_at = [&](XFontStruct* font, unsigned long colour, int x, int y, const std::string& s) {
    if (font != nullptr) XSetFont(d, gc, font->fid);
    XSetForeground(d, gc, colour);
    XDrawString(d, to, gc, x, y, s.data(), length_of(s));
  };
  const auto rect = [&](unsigned long colour, const Box& b, bool filled) {
    // Empty or negative boxes draw nothing; cast to unsigned, a width of -1 would become a huge
    // one.
    if (b.w <= 0 || b.h <= 0) return;
    XSetForeground(d, gc, colour);
    if (filled) {
      XFillRectangle(d, to, gc, b.x, b.y, static_cast<unsigned>(b.w), static_cast<unsigned>(b.h));
    } else {
      // XDrawRectangle covers one pixel more than the given size each way, so the outline of a box
      // 10 wide needs a width of 9 to stay inside it.
      XDrawRectangle(d, to, gc, b.x, b.y, static_cast<unsigned>(b.w - 1), static_cast<unsigned>(b.h - 1));
    }
  };

  // Clears the whole pixmap, which otherwise holds undefined pixels when new and the previous
  // scene later.
  rect(r.background, Box{0, 0, w, h}, true);
  text_at(r.bold, r.text, l.margin, l.title_baseline, scene.title);

  rect(r.border, l.toggle, false);
  const std::string toggle = scene.toggle;
  // Centres the word. Text is placed by its baseline: in a box 20 high with an ascent of 10 it
  // lies 20 + 10 halved, less 1, so 14 pixels below the top.
  text_at(r.font, r.dim, l.toggle.x + (l.toggle.w - r.width_of(r.font, toggle)) / 2,
          l.toggle.y + (l.toggle.h + r.ascent()) / 2 - 1, toggle);

  for (int i = 0; i < scene.bar_count && i < kMaxBars; ++i) {
    const BarScene& bar = scene.bars[i];
    const Box& track = l.bars[i];
    const int baseline = track.y + (track.h + r.ascent()) / 2 - 1;
    text_at(r.font, r.text, l.label_x, baseline, bar.label);
    rect(r.track, track, true);
    // One less than the width, so that 1.0 falls on the track's last column. A track at x 10, 101
    // wide, puts 0.5 at 60 and 1.0 at 110.
    const int inner = track.w - 1;
    const int at = track.x + static_cast<int>(std::lround(bar.value * inner));
    if (bar.from_centre) {
      const int mid = track.x + inner / 2;
      // The fill includes both ends: on that same track 0.25 lies at 35 and the middle at 60,
      // giving a box from 35 that is 26 wide. A centred value still shows one column.
      const int left = at < mid ? at : mid;
      const int right = at < mid ? mid : at;
      rect(r.pan_fill, Box{left, track.y + 1, right - left + 1, track.h - 2}, true);
      rect(r.dim, Box{mid, track.y, 1, track.h}, true);
    } else {
      rect(r.gain_fill, Box{track.x, track.y + 1, at - track.x + 1, track.h - 2}, true);
    }
    // The outline comes after the fill so that it stays visible around it.
    rect(bar.active ? r.active : r.border, track, false);
    text_at(r.font, r.text, l.value_x, baseline, bar.text);
  }

  {
    const MeterScene& meter = scene.meter;
    const Box& track = l.meter;
    const int baseline = track.y + (track.h + r.ascent()) / 2 - 1;
    text_at(r.font, r.dim, l.label_x, baseline, meter.label);
    rect(r.track, track, true);
    // Nothing at all at the bottom of the scale, so that silence shows an empty strip.
    const int fill = static_cast<int>(std::lround(meter.value * track.w));
    // Unlike a gain bar, the strip has no extra column: 0.5 of a 100-pixel track fills 50, and a
    // width of 0 is dropped by rect.
    rect(meter.clipping ? r.clip_fill : r.meter_fill, Box{track.x, track.y + 1, fill, track.h - 2}, true);
    rect(r.border, track, false);
    text_at(r.font, r.dim, l.value_x, baseline, meter.text);
  }

  int y = l.notes_baseline;
  for (const std::string& note : scene.notes) {
    // Stops at the first baseline less than 4 pixels above the lower edge: with a height of 100, a
    // note at 96 is drawn and one at 97 is not.
    if (y > h - 4) break;
    text_at(r.font, r.dim, l.margin, y, note);
    y += l.note_step;
  }

  // The window changes in this single copy, so half-drawn scenes are never shown.
  XCopyArea(d, to, window_, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, 0);
  XFlush(d);
}

}  // namespace tidewell_gain
