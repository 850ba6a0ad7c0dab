// Wheel-notch latency: sends one wheel notch with XTest at (x, y) and polls the screen region
// until it changes; prints the time from the event to the changed screen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>
extern "C" int XTestFakeButtonEvent(Display*, unsigned int, Bool, unsigned long);
extern "C" int XTestFakeMotionEvent(Display*, int, int, int, unsigned long);
int main(int argc, char** argv) {
    int x = atoi(argv[1]), y = atoi(argv[2]), rx = atoi(argv[3]), ry = atoi(argv[4]), rw = atoi(argv[5]), rh = atoi(argv[6]);
    int notches = argc > 7 ? atoi(argv[7]) : 20;
    Display* d = XOpenDisplay(nullptr);
    Window root = DefaultRootWindow(d);
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XSync(d, False);
    // Gives any redraw caused by the pointer's arrival time to finish, so that it is not taken for
    // the answer to the first notch.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<double> times;
    for (int n = 0; n < notches; ++n) {
        XImage* before = XGetImage(d, root, rx, ry, rw, rh, AllPlanes, ZPixmap);
        // Counts whole rows with their padding, as bytes_per_line does, so one memcmp covers the
        // region.
        const size_t bytes = size_t(before->bytes_per_line) * rh;
        const unsigned button = n % 2 == 0 ? 4 : 5;  // in, then out
        auto t0 = std::chrono::steady_clock::now();
        XTestFakeButtonEvent(d, button, True, 0);
        XTestFakeButtonEvent(d, button, False, 0);
        XFlush(d);
        // Stays -1 when no poll sees a change; that value still enters the list and the
        // statistics.
        double ms = -1;
        for (int poll = 0; poll < 200000; ++poll) {
            // Each grab is a round trip to the X server, so the time of one grab limits how finely
            // the latency is resolved.
            XImage* now = XGetImage(d, root, rx, ry, rw, rh, AllPlanes, ZPixmap);
            const bool changed = memcmp(now->data, before->data, bytes) != 0;
            XDestroyImage(now);
            if (changed) {
                ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                break;
            }
        }
        XDestroyImage(before);
        times.push_back(ms);
        // Lets late drawing from this notch settle before the next reference image is taken.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    // Sorts a copy, so the single times below print in the order measured. With 20 notches the
    // median is the 11th smallest.
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    printf("median %.1f ms, min %.1f, max %.1f (n=%zu):", sorted[sorted.size() / 2], sorted.front(), sorted.back(), sorted.size());
    for (double t : times) printf(" %.0f", t);
    printf("\n");
    XCloseDisplay(d);
}
