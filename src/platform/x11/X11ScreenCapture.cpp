/*
 * Reads the contents of an X screen for a caller that draws or records it: a rectangle of pixels,
 * the cursor's picture, pointer and key state, and the titled windows on show; it can also ask for
 * a window to be resized. The queries go through Connect, which opens the display on first use and
 * hands out the same Connection afterwards; without a display they answer empty, zero or false.
 * Pixels come through a shared memory segment that the Connection keeps from frame to frame, or
 * through XGetImage where that does not work, and land in the caller's bitmap as 32-bit values.
 * Windows belong to other programs and may vanish between two requests, so X errors are trapped or
 * noted instead of ending the program.
 */
#include "platform/x11/X11ScreenCapture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "platform/x11/XlibErrors.h"

namespace tallisk::platform {

// Owns the display and the one shared segment. shmImage is non-null only while the segment is
// mapped here and attached at the server, so it alone tells whether there is something to drop.
struct X11ScreenCapture::Connection {
    Display* display = nullptr;
    Window root = 0;
    int bitsPerPixel = 0;
    bool fixes = false;
    bool shm = false;
    // The shared segment of the last rectangle size, kept while the size stays.
    XImage* shmImage = nullptr;
    XShmSegmentInfo segment{};

    // The segment goes first, because detaching it needs the display still open.
    ~Connection() {
        DropSegment();
        if (display) XCloseDisplay(display);
    }
    // Does nothing without a segment, so it may be called at any time.
    void DropSegment() {
        if (!shmImage) return;
        XShmDetach(display, &segment);
        // The detach is only queued until here; the sync waits until the server has handled it,
        // before the memory is unmapped on this side.
        XSync(display, False);
        XDestroyImage(shmImage);
        shmdt(segment.shmaddr);
        shmImage = nullptr;
    }
    // Returns an image of exactly this size backed by shared memory, or null when the caller has
    // to read another way. The image stays the Connection's property: callers must not destroy it,
    // and a call with another size invalidates it.
    XImage* Segment(int width, int height) {
        if (shmImage && shmImage->width == width && shmImage->height == height) return shmImage;
        DropSegment();
        const int screen = DefaultScreen(display);
        XImage* image =
            XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                            nullptr, &segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!image) return nullptr;
        // Owner-only: the pixels of the screen are nobody else's business.
        segment.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
        // No memory from the system leaves shm set, so the next grab tries again; a refused attach
        // further down clears it for good.
        if (segment.shmid < 0) {
            XDestroyImage(image);
            return nullptr;
        }
        // shmat reports failure as address -1, not null, hence the comparisons below.
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        bool attached = segment.shmaddr != reinterpret_cast<char*>(-1);
        if (attached) {
            // The extension can be present and the attach still be refused, for example when the
            // server runs on another machine and cannot see this memory. That arrives as an X
            // error, which the trap turns into a result.
            XlibErrorTrap trap(display);
            XShmAttach(display, &segment);
            attached = !trap.Failed();
        }
        // Marked for removal at once: it goes when both sides let go, even after a crash.
        shmctl(segment.shmid, IPC_RMID, nullptr);
        if (!attached) {
            if (segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment.shmaddr);
            // The address is no valid mapping any more, so the image lets go of it before it is
            // destroyed.
            image->data = nullptr;
            XDestroyImage(image);
            shm = false;
            return nullptr;
        }
        shmImage = image;
        return image;
    }
};

X11ScreenCapture::X11ScreenCapture(std::string display) : display_(std::move(display)) {}

X11ScreenCapture::~X11ScreenCapture() = default;

// Returns the connection, or null when the display could not be opened.
X11ScreenCapture::Connection* X11ScreenCapture::Connect() {
    // A failed attempt counts as well: x_ stays null and later calls return at once instead of
    // trying the display again.
    if (tried_) return x_.get();
    tried_ = true;
    Display* d = XOpenDisplay(display_.empty() ? nullptr : display_.c_str());
    if (!d) return nullptr;
    auto c = std::make_unique<Connection>();
    c->display = d;
    c->root = DefaultRootWindow(d);
    // Depth and storage size differ: a 24-bit screen is usually stored with 32 bits per pixel, and
    // the server's format list says which applies.
    const int depth = DefaultDepth(d, DefaultScreen(d));
    int count = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(d, &count)) {
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == depth) c->bitsPerPixel = formats[i].bits_per_pixel;
        XFree(formats);
    }
    // A window that goes away between two requests must not end the program: Xlib's own handler
    // would exit on the error.
    XSetErrorHandler(NoteXlibFailure);
    int event = 0, error = 0, major = 0, minor = 0;
    // The cursor's picture needs version 1 or later, and the version must be asked for first.
    c->fixes = XFixesQueryExtension(d, &event, &error) && XFixesQueryVersion(d, &major, &minor) && major >= 1;
    c->shm = XShmQueryExtension(d);
    x_ = std::move(c);
    return x_.get();
}

bool X11ScreenCapture::Available() { return Connect() != nullptr; }

// The answer can turn from true to false after a Grab, when the server refuses to attach the
// segment.
bool X11ScreenCapture::UsesSharedMemory() {
    Connection* c = Connect();
    return c && c->shm;
}

std::int32_t X11ScreenCapture::BitsPerPixel() {
    Connection* c = Connect();
    return c ? c->bitsPerPixel : 0;
}

ScreenRect X11ScreenCapture::Desktop() {
    Connection* c = Connect();
    if (!c) return {};
    const int screen = DefaultScreen(c->display);
    return {0, 0, DisplayWidth(c->display, screen), DisplayHeight(c->display, screen)};
}

// Fills `out` with the rectangle in root coordinates, 32 bits per pixel. A rectangle wholly off
// the screen is a success without any pixels read; false means a bad size, no connection, no
// bitmap or a failed read.
bool X11ScreenCapture::Grab(const ScreenRect& rect, Bitmap& out) {
    Connection* c = Connect();
    // The limit keeps the largest picture at 16384 x 16384 x 4 bytes, which is 1 GiB.
    if (!c || rect.Width() <= 0 || rect.Height() <= 0 || rect.Width() > 16384 || rect.Height() > 16384)
        return false;
    // Only the part on the screen is read; the rest stays black.
    const ScreenRect desk = Desktop();
    // With a desktop of 1920 x 1080, a rectangle from (-10, 0) to (90, 100) gives (0, 0) to (90,
    // 100). Without an overlap the width or height comes out zero or negative, which the check
    // before the read catches.
    const ScreenRect on{std::max(rect.left, desk.left), std::max(rect.top, desk.top),
                        std::min(rect.right, desk.right), std::min(rect.bottom, desk.bottom)};
    // A bitmap of the same size from the last frame is written over as it stands: clearing it
    // first costs another pass over every pixel, needed only where the screen does not cover it.
    const bool covered = on == rect;
    if (out.Width == rect.Width() && out.Height == rect.Height() && out.BitsPerPixel == 32 &&
        out.Bits.size() == static_cast<std::size_t>(out.Stride()) * out.Height) {
        if (!covered) std::fill(out.Bits.begin(), out.Bits.end(), std::uint8_t{0});
    } else if (!out.Create(rect.Width(), rect.Height(), 32)) {
        return false;
    }
    if (on.Width() > 0 && on.Height() > 0) {
        XImage* image = nullptr;
        bool owned = false;
        if (c->shm) {
            // The server fills the whole image, so its size has to be that of the visible part,
            // not of the requested rectangle.
            image = c->Segment(on.Width(), on.Height());
            if (image && !XShmGetImage(c->display, c->root, image, on.left, on.top, AllPlanes))
                image = nullptr;
        }
        // Reached without shared memory and also when the shared read failed, so one failure there
        // does not lose the frame.
        if (!image) {
            XlibErrorTrap trap(c->display);
            image = XGetImage(c->display, c->root, on.left, on.top, static_cast<unsigned>(on.Width()),
                              static_cast<unsigned>(on.Height()), AllPlanes, ZPixmap);
            if (trap.Failed() && image) {
                XDestroyImage(image);
                image = nullptr;
            }
            // Only an image from XGetImage is destroyed after the copy; the shared one is kept for
            // the next frame.
            owned = image != nullptr;
        }
        // The bitmap may still hold the previous frame, so it is blanked before the failure is
        // reported.
        if (!image) {
            std::fill(out.Bits.begin(), out.Bits.end(), std::uint8_t{0});
            return false;
        }
        // With these masks a pixel already has the bitmap's layout apart from the top byte, so
        // whole values can be copied; other layouts take the slower way through XGetPixel.
        const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                            image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
        for (std::int32_t y = 0; y < on.Height(); ++y) {
            // Shifts from the visible part into the bitmap: for a rectangle starting at x = -10
            // the visible part starts at 0, so each row is written from column 10 on.
            std::uint32_t* row = out.Row32(y + on.top - rect.top) + (on.left - rect.left);
            if (direct) {
                // Copied and made opaque in one pass over the row.
                const auto* from =
                    reinterpret_cast<const std::uint32_t*>(image->data + std::int64_t{y} * image->bytes_per_line);
                for (std::int32_t x = 0; x < on.Width(); ++x) row[x] = from[x] | 0xFF000000u;
                continue;
            }
            for (std::int32_t x = 0; x < on.Width(); ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                // Stretches a channel of any width to 0..255. For a 5-bit red with mask 0xF800 the
                // shift is 11 and top is 31, so 31 becomes 255 and 16 becomes 16 * 255 / 31 = 131.
                // An empty mask returns early, as counting its trailing zeros is undefined and top
                // would be a zero divisor.
                auto channel = [p](unsigned long mask) -> std::uint32_t {
                    if (!mask) return 0;
                    const int shift = __builtin_ctzl(mask);
                    const unsigned long top = mask >> shift;
                    return static_cast<std::uint32_t>(((p & mask) >> shift) * 255 / top);
                };
                row[x] = 0xFF000000u | channel(image->red_mask) << 16 | channel(image->green_mask) << 8 |
                         channel(image->blue_mask);
            }
        }
        if (owned) XDestroyImage(image);
    }
    return true;
}

// Returns the serial of the current cursor picture, or 0 when there is none to be had. A caller
// can pass null to learn whether the shape changed and skip the pixel conversion; on a 0 return
// `shape` is left untouched.
std::uint64_t X11ScreenCapture::CursorSerial(ScreenCursorImage* shape) {
    Connection* c = Connect();
    if (!c || !c->fixes) return 0;
    XFixesCursorImage* image = XFixesGetCursorImage(c->display);
    if (!image) return 0;
    const std::uint64_t serial = image->cursor_serial;
    if (shape) {
        shape->Serial = serial;
        shape->Width = image->width;
        shape->Height = image->height;
        shape->HotX = image->xhot;
        shape->HotY = image->yhot;
        shape->Argb.resize(static_cast<std::size_t>(image->width) * image->height);
        // Xlib hands the pixels out as longs, premultiplied: they become straight 32-bit values.
        for (std::size_t i = 0; i < shape->Argb.size(); ++i) {
            const std::uint32_t p = static_cast<std::uint32_t>(image->pixels[i]);
            const std::uint32_t a = p >> 24;
            // Opaque pixels are the same in both forms, and fully transparent ones become 0, which
            // also keeps a zero alpha out of the division below.
            if (a == 0 || a == 255) {
                shape->Argb[i] = a ? p : 0;
                continue;
            }
            // Divides by alpha with rounding: at alpha 128 a stored 64 gives (64 * 255 + 64) / 128
            // = 128. The cap holds a channel larger than its alpha within 8 bits, so it cannot
            // spill into its neighbour.
            auto un = [a](std::uint32_t v) { return std::min<std::uint32_t>(255, (v * 255 + a / 2) / a); };
            shape->Argb[i] = a << 24 | un(p >> 16 & 0xFF) << 16 | un(p >> 8 & 0xFF) << 8 | un(p & 0xFF);
        }
    }
    XFree(image);
    return serial;
}

PointerState X11ScreenCapture::Pointer() {
    Connection* c = Connect();
    if (!c) return {};
    Window rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // False means that the pointer is on another screen of the display, where its position says
    // nothing about this root.
    if (!XQueryPointer(c->display, c->root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask)) return {};
    PointerState state;
    state.X = rx;
    state.Y = ry;
    if (mask & Button1Mask) state.Buttons |= 1;
    // X numbers the middle button 2 and the right one 3, while the result has right as bit 2 and
    // middle as bit 4, so the two cross over here.
    if (mask & Button3Mask) state.Buttons |= 2;
    if (mask & Button2Mask) state.Buttons |= 4;
    return state;
}

// Asks for the key's state at this moment, whichever window has the focus. A key other than Escape
// and NumLock is taken as Print.
bool X11ScreenCapture::KeyDown(WatchedKey key) {
    Connection* c = Connect();
    if (!c) return false;
    const KeySym sym = key == WatchedKey::Escape    ? XK_Escape
                       : key == WatchedKey::NumLock ? XK_Num_Lock
                                                    : XK_Print;
    const KeyCode code = XKeysymToKeycode(c->display, sym);
    // Code 0 means that the keyboard map has no such key.
    if (!code) return false;
    char keys[32] = {};
    XQueryKeymap(c->display, keys);
    // The map holds one bit per key code, lowest bit first: code 9 is bit 1 of byte 1.
    return (keys[code / 8] >> (code % 8)) & 1;
}

namespace {

// The 32-bit items of a window property (longs, as Xlib hands them out); empty when it is missing.
std::vector<unsigned long> LongProperty(Display* d, Window w, const char* name, Atom type, long most) {
    std::vector<unsigned long> items;
    // The atom is only looked up, not created: if nobody has interned the name, no window can
    // carry the property.
    const Atom property = XInternAtom(d, name, True);
    if (!property) return items;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, most, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
        // Format 32 items fill a long each, even where a long has 64 bits, so the data must be
        // walked as longs.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data) XFree(data);
    return items;
}

// Prefers the UTF-8 name and falls back to the older WM_NAME; empty when the window has neither.
// The length of 1000 counts 32-bit units, so up to 4000 bytes are read.
std::string WindowTitle(Display* d, Window w) {
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, netName, 0, 1000, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == utf8 && format == 8)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(d, w, &name) && name) title = name;
        if (name) XFree(name);
    }
    return title;
}

ScreenRect RootRect(Display* d, Window root, Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a)) return {};
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, often the window manager's frame, so
    // the window's own corner is translated to the root instead.
    XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child);
    return {x, y, x + a.width, y + a.height};
}

std::vector<Window> Stacking(Display* d, Window root) {
    std::vector<Window> windows;
    for (const unsigned long id : LongProperty(d, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW, 4096))
        windows.push_back(static_cast<Window>(id));
    // Without a window manager that publishes the list, the root's direct children serve; they
    // come in the same bottom-to-top order.
    if (windows.empty()) {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(d, root, &rootReturn, &parent, &children, &count) && children)
            windows.assign(children, children + count);
        if (children) XFree(children);
    }
    // Bottom first as the server lists them: the front-most comes first here.
    std::reverse(windows.begin(), windows.end());
    return windows;
}

// The frame the window manager drew round a client, as it publishes it.
void FrameExtents(Display* d, Window w, long& left, long& right, long& top, long& bottom) {
    left = right = top = bottom = 0;
    const std::vector<unsigned long> v = LongProperty(d, w, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
    if (v.size() != 4) return;
    // The property's order is left, right, top, bottom, not the left, top, right, bottom of a
    // ScreenRect.
    left = static_cast<long>(v[0]);
    right = static_cast<long>(v[1]);
    top = static_cast<long>(v[2]);
    bottom = static_cast<long>(v[3]);
}

}  // namespace

// Lists viewable windows that have a title, front-most first.
std::vector<TopLevelWindow> X11ScreenCapture::TopLevelWindows() {
    Connection* c = Connect();
    if (!c) return {};
    std::vector<TopLevelWindow> result;
    // One trap spans the whole walk, since a window in the list may be gone by the time it is
    // asked about.
    XlibErrorTrap trap(c->display);
    for (const Window w : Stacking(c->display, c->root)) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(c->display, w, &a) || a.map_state != IsViewable) continue;
        TopLevelWindow entry;
        entry.Id = w;
        entry.Title = WindowTitle(c->display, w);
        if (entry.Title.empty()) continue;
        entry.Inside = RootRect(c->display, c->root, w);
        long l = 0, r = 0, t = 0, b = 0;
        FrameExtents(c->display, w, l, r, t, b);
        // The frame lies outside the client area, so it is taken off left and top and added right
        // and bottom: extents 5, 5, 30, 5 round (100, 100)-(500, 400) give (95, 70)-(505, 405).
        entry.Outer = {static_cast<std::int32_t>(entry.Inside.left - l),
                       static_cast<std::int32_t>(entry.Inside.top - t),
                       static_cast<std::int32_t>(entry.Inside.right + r),
                       static_cast<std::int32_t>(entry.Inside.bottom + b)};
        result.push_back(std::move(entry));
    }
    return result;
}

// True says that no X error was noted, not that the window has the new size: a window manager may
// intercept the request and choose another.
bool X11ScreenCapture::ResizeWindow(std::uint64_t id, std::int32_t width, std::int32_t height) {
    Connection* c = Connect();
    if (!c || width <= 0 || height <= 0) return false;
    XlibErrorTrap trap(c->display);
    XResizeWindow(c->display, static_cast<Window>(id), static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    return !trap.Failed();
}

}  // namespace tallisk::platform
