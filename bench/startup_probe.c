/* Start-up probe: runs a program on the X server in DISPLAY and reports how long it takes
 * until its window is mapped and until that window shows its first painted frame.
 *
 *   startup_probe [--pixel X,Y,RRGGBB]... -- program [args...]
 *   startup_probe [--title TEXT] --stable MS [--timeout MS] -- program [args...]
 *
 * Time zero is just before the program is spawned. "Mapped" is the MapNotify of the first
 * top-level window whose _NET_WM_PID is the program's (with --title: the first whose WM_NAME or
 * _NET_WM_NAME holds TEXT, once it does). "Painted" is the first moment all the given window
 * pixels hold their colours, checked every millisecond from the map on: the colours are chosen
 * so that they only appear once the program has drawn its content. With --stable it is instead
 * the last moment the window's picture changed before it stayed the same for MS milliseconds
 * (the whole window on screen, read every 15 ms): its first stable picture, whatever it shows.
 * The program is then ended with SIGTERM; its processor time and peak resident memory up to
 * that point are read from wait4(). One line of key=value pairs goes to stdout.
 *
 * Built by bench/CMakeLists.txt with the C compiler and libX11 (not a benchmark target). */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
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
#define MAX_CANDIDATES 32
#define STABLE_POLL_MS 15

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

/* Whether the window's WM_NAME or _NET_WM_NAME holds the text. */
static int TitleHolds(Display* dpy, Window w, const char* text)
{
    int holds = 0;
    char* name = NULL;
    xError = 0;
    if (XFetchName(dpy, w, &name) && name != NULL)
        holds = strstr(name, text) != NULL;
    if (name)
        XFree(name);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    if (!holds &&
        XGetWindowProperty(dpy, w, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data != NULL && format == 8) {
        char* copy = strndup((const char*)data, count);
        holds = copy != NULL && strstr(copy, text) != NULL;
        free(copy);
    }
    if (data)
        XFree(data);
    XSync(dpy, False);
    return holds && xError == 0;
}

/* A checksum of the window's picture where it lies on the screen; 0 while it is not viewable. */
static unsigned long long PictureSum(Display* dpy, Window w)
{
    XWindowAttributes a;
    Window child;
    int x, y;
    xError = 0;
    if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable ||
        !XTranslateCoordinates(dpy, w, a.root, 0, 0, &x, &y, &child))
        return 0;
    /* Only the part on the screen can be read. */
    const int sw = WidthOfScreen(a.screen), sh = HeightOfScreen(a.screen);
    const int left = x < 0 ? -x : 0, top = y < 0 ? -y : 0;
    const int width = (x + a.width > sw ? sw - x : a.width) - left;
    const int height = (y + a.height > sh ? sh - y : a.height) - top;
    if (width <= 0 || height <= 0)
        return 0;
    XImage* img = XGetImage(dpy, w, left, top, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    XSync(dpy, False);
    if (img == NULL || xError != 0) {
        if (img)
            XDestroyImage(img);
        return 0;
    }
    unsigned long long sum = 1469598103934665603ULL ^ ((unsigned long long)width << 32 | (unsigned)height);
    const unsigned char* row = (const unsigned char*)img->data;
    const int rowBytes = width * img->bits_per_pixel / 8;
    for (int r = 0; r < height; ++r, row += img->bytes_per_line)
        for (int b = 0; b < rowBytes; ++b)
            sum = (sum ^ row[b]) * 1099511628211ULL;
    XDestroyImage(img);
    return sum | 1;
}

static int Usage(void)
{
    fprintf(stderr, "usage: startup_probe [--pixel X,Y,RRGGBB]... -- program [args...]\n"
                    "       startup_probe [--title TEXT] --stable MS [--timeout MS] -- program [args...]\n");
    return 2;
}

int main(int argc, char** argv)
{
    struct PixelCheck checks[MAX_PIXELS];
    int nChecks = 0;
    const char* title = NULL;
    double stableMs = 0, timeoutMs = 20000;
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
        } else if (strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
            title = argv[++i];
        } else if (strcmp(argv[i], "--stable") == 0 && i + 1 < argc) {
            stableMs = atof(argv[++i]);
        } else if (strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            timeoutMs = atof(argv[++i]);
        } else {
            return Usage();
        }
    }
    if (i >= argc || (nChecks == 0) == (stableMs <= 0) || timeoutMs <= 0)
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
    /* A program watched until its picture settles may talk all the while: not onto this line. */
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stableMs > 0) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    const int spawnError = posix_spawn(&pid, argv[i], &actions, NULL, &argv[i], environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        fprintf(stderr, "startup_probe: cannot run %s: %s\n", argv[i], strerror(spawnError));
        return 2;
    }

    Window window = None;
    double mappedMs = -1, paintedMs = -1;
    const int fd = ConnectionNumber(dpy);
    int status = 0;
    int exited = 0;
    /* The program's mapped windows whose title has not (yet) held the text. */
    Window candidates[MAX_CANDIDATES];
    int nCandidates = 0;
    while (window == None && NowMs() - t0 < timeoutMs) {
        while (XPending(dpy) > 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && ev.xmap.event == root && !ev.xmap.override_redirect &&
                WindowPid(dpy, ev.xmap.window) == (long)pid) {
                if (title != NULL && nCandidates < MAX_CANDIDATES) {
                    candidates[nCandidates++] = ev.xmap.window;
                    continue;
                }
                window = ev.xmap.window;
                mappedMs = NowMs() - t0;
                break;
            }
        }
        /* A title may be set after the map: those seen are asked again each time round. */
        for (int c = 0; c < nCandidates && window == None; ++c)
            if (TitleHolds(dpy, candidates[c], title)) {
                window = candidates[c];
                mappedMs = NowMs() - t0;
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

    /* The first stable picture: the last change before stableMs without one. */
    unsigned long long lastSum = 0;
    double changedMs = -1;
    int changes = 0;
    while (window != None && stableMs > 0 && paintedMs < 0 && NowMs() - t0 < timeoutMs) {
        const unsigned long long sum = PictureSum(dpy, window);
        const double now = NowMs() - t0;
        if (sum != lastSum || sum == 0) {
            lastSum = sum;
            changedMs = now;
            ++changes;
        } else if (now - changedMs >= stableMs) {
            paintedMs = changedMs;
            break;
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = 1;
            break;
        }
        const struct timespec pause = {0, STABLE_POLL_MS * 1000000L};
        nanosleep(&pause, NULL);
    }

    long seen[MAX_PIXELS];
    memset(seen, 0xFF, sizeof seen);
    while (window != None && nChecks > 0 && paintedMs < 0 && NowMs() - t0 < timeoutMs) {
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
                       : (window == None ? (title ? "no window with that title was mapped" : "no window was mapped")
                                         : (stableMs > 0 ? "the window's picture never settled"
                                                         : "the window never showed the expected pixels")));
        for (int c = 0; c < nChecks; ++c)
            fprintf(stderr, "  pixel %d,%d: expected %06lX, last seen %06lX\n", checks[c].x, checks[c].y,
                    checks[c].rgb, (unsigned long)seen[c]);
        return 1;
    }
    const double cpuMs = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
                         usage.ru_stime.tv_usec / 1e3;
    if (stableMs > 0)
        printf("mapped_ms=%.1f stable_ms=%.1f changes=%d cpu_ms=%.1f maxrss_kb=%ld\n", mappedMs, paintedMs, changes,
               cpuMs, usage.ru_maxrss);
    else
        printf("mapped_ms=%.1f painted_ms=%.1f cpu_ms=%.1f maxrss_kb=%ld\n", mappedMs, paintedMs, cpuMs,
               usage.ru_maxrss);
    return 0;
}
