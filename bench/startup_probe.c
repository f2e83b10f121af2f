/* Start-up probe: runs a program on the X server in DISPLAY and reports how long it takes
 * until its window is mapped and until that window shows its first painted frame.
 *
 *   startup_probe [--pixel X,Y,RRGGBB]... -- program [args...]
 *
 * Time zero is just before the program is spawned. "Mapped" is the MapNotify of the first
 * top-level window whose _NET_WM_PID is the program's. "Painted" is the first moment all the
 * given window pixels hold their colours, checked every millisecond from the map on: the
 * colours are chosen so that they only appear once the program has drawn its content.
 * The program is then ended with SIGTERM; its processor time and peak resident memory up to
 * that point are read from wait4(). One line of key=value pairs goes to stdout.
 *
 * Built by bench/CMakeLists.txt with the C compiler and libX11 (not a benchmark target). */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

#define MAX_PIXELS 8
#define TIMEOUT_MS 20000.0

struct PixelCheck {
    int x, y;
    unsigned long rgb;
};

static double NowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int xError;
static int IgnoreXError(Display* d, XErrorEvent* e)
{
    (void)d;
    xError = e->error_code;
    return 0;
}

static long WindowPid(Display* dpy, Window w)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    long pid = -1;
    const Atom netWmPid = XInternAtom(dpy, "_NET_WM_PID", False);
    if (XGetWindowProperty(dpy, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != NULL && count == 1 && format == 32)
        pid = (long)*(unsigned long*)data;
    if (data)
        XFree(data);
    return pid;
}

/* The colour of one window pixel as 0xRRGGBB (TrueColor visuals), or -1 when it cannot be read. */
static long PixelAt(Display* dpy, Window w, int x, int y)
{
    xError = 0;
    XImage* img = XGetImage(dpy, w, x, y, 1, 1, AllPlanes, ZPixmap);
    XSync(dpy, False);
    if (img == NULL || xError != 0) {
        if (img)
            XDestroyImage(img);
        return -1;
    }
    const unsigned long p = XGetPixel(img, 0, 0);
    const unsigned long masks[3] = {img->red_mask, img->green_mask, img->blue_mask};
    unsigned long rgb = 0;
    for (int c = 0; c < 3; ++c) {
        unsigned long m = masks[c], v = p & m;
        int shift = 0;
        while (m && !(m & 1)) {
            m >>= 1;
            ++shift;
        }
        v >>= shift;
        if (m != 0xFF && m != 0) /* scale to 8 bits */
            v = v * 255 / m;
        rgb = (rgb << 8) | (v & 0xFF);
    }
    XDestroyImage(img);
    return (long)rgb;
}

static int Usage(void)
{
    fprintf(stderr, "usage: startup_probe [--pixel X,Y,RRGGBB]... -- program [args...]\n");
    return 2;
}

int main(int argc, char** argv)
{
    struct PixelCheck checks[MAX_PIXELS];
    int nChecks = 0;
    int i = 1;
    for (; i < argc; ++i) {
        if (strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        if (strcmp(argv[i], "--pixel") == 0 && i + 1 < argc && nChecks < MAX_PIXELS) {
            struct PixelCheck* c = &checks[nChecks++];
            if (sscanf(argv[++i], "%d,%d,%lx", &c->x, &c->y, &c->rgb) != 3)
                return Usage();
        } else {
            return Usage();
        }
    }
    if (i >= argc || nChecks == 0)
        return Usage();

    Display* dpy = XOpenDisplay(NULL);
    if (dpy == NULL) {
        fprintf(stderr, "startup_probe: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreXError);
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const double t0 = NowMs();
    pid_t pid;
    const int spawnError = posix_spawn(&pid, argv[i], NULL, NULL, &argv[i], environ);
    if (spawnError != 0) {
        fprintf(stderr, "startup_probe: cannot run %s: %s\n", argv[i], strerror(spawnError));
        return 2;
    }

    Window window = None;
    double mappedMs = -1, paintedMs = -1;
    const int fd = ConnectionNumber(dpy);
    int status = 0;
    int exited = 0;
    while (window == None && NowMs() - t0 < TIMEOUT_MS) {
        while (XPending(dpy) > 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && ev.xmap.event == root && !ev.xmap.override_redirect &&
                WindowPid(dpy, ev.xmap.window) == (long)pid) {
                window = ev.xmap.window;
                mappedMs = NowMs() - t0;
                break;
            }
        }
        if (window != None)
            break;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = 1;
            break;
        }
        struct pollfd p = {fd, POLLIN, 0};
        poll(&p, 1, 5);
    }

    long seen[MAX_PIXELS];
    memset(seen, 0xFF, sizeof seen);
    while (window != None && paintedMs < 0 && NowMs() - t0 < TIMEOUT_MS) {
        /* The first pixel is looked at every time; the others only once it matches. */
        int all = 1;
        for (int c = 0; c < nChecks && all; ++c) {
            seen[c] = PixelAt(dpy, window, checks[c].x, checks[c].y);
            all = seen[c] == (long)checks[c].rgb;
        }
        if (all) {
            paintedMs = NowMs() - t0;
            break;
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = 1;
            break;
        }
        const struct timespec ms = {0, 1000000};
        nanosleep(&ms, NULL);
    }

    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    if (!exited) {
        kill(pid, SIGTERM);
        while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
    }
    XCloseDisplay(dpy);

    if (paintedMs < 0) {
        fprintf(stderr, "startup_probe: %s\n",
                exited ? "the program ended before its window was painted"
                       : (window == None ? "no window was mapped" : "the window never showed the expected pixels"));
        for (int c = 0; c < nChecks; ++c)
            fprintf(stderr, "  pixel %d,%d: expected %06lX, last seen %06lX\n", checks[c].x, checks[c].y,
                    checks[c].rgb, (unsigned long)seen[c]);
        return 1;
    }
    const double cpuMs = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
                         usage.ru_stime.tv_usec / 1e3;
    printf("mapped_ms=%.1f painted_ms=%.1f cpu_ms=%.1f maxrss_kb=%ld\n", mappedMs, paintedMs, cpuMs,
           usage.ru_maxrss);
    return 0;
}
