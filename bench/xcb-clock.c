/* The floor for CPU: a bare xcb program that draws the time once a second
 * in the server's core font, with nothing between it and the X server. */
#include <xcb/xcb.h>

#include <poll.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Waits for the server's reply, which is the caller's to free. The 0 makes the server create a
   name it does not know yet; without a reply the result is XCB_ATOM_NONE. */
static xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

static void draw(xcb_connection_t *c, xcb_window_t w, xcb_gcontext_t gc)
{
    time_t now = time(NULL);
    struct tm local;
    char text[16];
    localtime_r(&now, &local);
    size_t n = strftime(text, sizeof text, "%H:%M:%S", &local);
    /* Image text also fills the background behind the characters, so the new time covers the old
       one without a clear. */
    xcb_image_text_8(c, (uint8_t)n, w, gc, 10, 24, text);
    xcb_flush(c);
}

/* Milliseconds to the next whole second of the wall clock. */
static int until_next_second(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    /* Between 1 and 1000: 999,999,999 ns gives 1 and 0 ns gives 1000. The division rounds down, so
       the wait does not end short of the second, and it is not 0, which would make the loop spin. */
    return (int)(1000 - ts.tv_nsec / 1000000);
}

int main(void)
{
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;

    xcb_window_t w = xcb_generate_id(c);
    /* The values must stand in the order of their mask bits: back pixel before event mask. */
    uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 120, 36, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    static const char title[] = "xcb-clock";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    /* The bench matches a mapped window to its process by _NET_WM_PID. */
    uint32_t pid = (uint32_t)getpid();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                        1, &pid);

    xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, 5, "fixed");
    xcb_gcontext_t gc = xcb_generate_id(c);
    uint32_t gc_values[] = {screen->black_pixel, screen->white_pixel, font};
    xcb_create_gc(c, gc, w, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT, gc_values);
    xcb_map_window(c, w);
    xcb_flush(c);

    struct pollfd fd = {.fd = xcb_get_file_descriptor(c), .events = POLLIN};
    for (;;) {
        /* Worked out anew on each pass, so delays do not add up and an event in between only
           shortens the next wait. */
        int ready = poll(&fd, 1, until_next_second());
        if (ready == 0) {
            draw(c, w, gc);
            continue;
        }
        xcb_generic_event_t *event;
        /* Takes all queued events: xcb may have read several at once, and poll() does not wake for
           those already read. */
        while ((event = xcb_poll_for_event(c))) {
            /* The top bit marks an event sent by another client; masking it off leaves the type. */
            if ((event->response_type & 0x7f) == XCB_EXPOSE)
                draw(c, w, gc);
            free(event);
        }
        if (xcb_connection_has_error(c))
            return 0;
    }
}
