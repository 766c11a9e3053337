// A top-level X window whose WM_CLASS the test chooses, standing in for the
// desktop's mixer.
//   klangtruhe_test_mixer [IDFILE]
// WM_CLASS is the program's file name (instance and class), so a copy named
// "ktmixer" shows a window of class "ktmixer"; the window's id is written to
// IDFILE in decimal once the window is mapped. Runs until killed.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc > 2) return 2;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) return 3;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t w = xcb_generate_id(c);
  const uint32_t values[] = {screen->white_pixel};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 10, 10, 200, 100, 1, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL, values);
  std::string name = argv[0];
  name = name.substr(name.find_last_of('/') + 1);
  const std::string wmClass = name + '\0' + name + '\0';
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(wmClass.size()),
                      wmClass.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(name.size()),
                      name.data());
  xcb_map_window(c, w);
  xcb_flush(c);
  const std::string tmp = argc == 2 ? std::string(argv[1]) + ".tmp" : std::string();
  if (FILE* f = argc == 2 ? std::fopen(tmp.c_str(), "w") : nullptr) {
    std::fprintf(f, "%u\n", unsigned(w));
    std::fclose(f);
    std::rename(tmp.c_str(), argv[1]);
  }
  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) std::free(e);
  xcb_disconnect(c);
  return 0;
}
