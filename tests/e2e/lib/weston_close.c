/* A Weston module for the end-to-end test: asks the windows of a process to
 * close, as a click on their close box does (xdg_toplevel.close), where the
 * headless backend gives the test no pointer to click with.
 *
 *   weston --modules=/path/weston_close.so ...
 *
 * Write a process id and a newline into the FIFO named by
 * KEYSEQ_WESTON_CLOSE_FIFO (made by the caller); every desktop window of
 * that process is asked to close. */

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>

struct close_requests {
  struct weston_compositor* compositor;
  char line[64];
  size_t length;
};

static void close_windows_of(struct weston_compositor* compositor, pid_t pid) {
  struct weston_layer* layer;
  struct weston_view* view;

  wl_list_for_each(layer, &compositor->layer_list, link) {
    wl_list_for_each(view, &layer->view_list.link, layer_link.link) {
      struct weston_desktop_surface* window;

      if (!weston_surface_is_desktop_surface(view->surface)) continue;
      window = weston_surface_get_desktop_surface(view->surface);
      if (weston_desktop_surface_get_pid(window) == pid)
        weston_desktop_surface_close(window);
    }
  }
}

static int on_fifo_readable(int fd, uint32_t mask, void* data) {
  struct close_requests* requests = data;
  char byte;

  (void)mask;
  while (read(fd, &byte, 1) == 1) {
    if (byte != '\n') {
      if (requests->length + 1 < sizeof requests->line)
        requests->line[requests->length++] = byte;
      continue;
    }
    requests->line[requests->length] = '\0';
    requests->length = 0;
    close_windows_of(requests->compositor,
                     (pid_t)strtol(requests->line, NULL, 10));
  }
  return 0;
}

WL_EXPORT int wet_module_init(struct weston_compositor* compositor, int* argc,
                              char* argv[]) {
  const char* path = getenv("KEYSEQ_WESTON_CLOSE_FIFO");
  struct close_requests* requests;
  int fd;

  (void)argc;
  (void)argv;
  if (path == NULL) {
    weston_log("weston_close: KEYSEQ_WESTON_CLOSE_FIFO is not set\n");
    return -1;
  }
  /* Open for writing too, so that a writer closing it is no end. */
  fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    weston_log("weston_close: cannot open %s: %s\n", path, strerror(errno));
    return -1;
  }
  requests = calloc(1, sizeof *requests);
  if (requests == NULL) {
    close(fd);
    return -1;
  }
  requests->compositor = compositor;
  wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), fd,
                       WL_EVENT_READABLE, on_fifo_readable, requests);
  return 0;
}
