// X11: the selection asked for on a connection of the reading thread's own, with a window of
// its own to receive it, in one piece or, as owners hand long texts, incrementally (INCR).
#include <poll.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "selectionreader.h"

namespace tainor {

namespace {

// How long an owner may stay silent, as Qt's clipboard waits for one.
constexpr int kTimeoutMs = 5000;
// Read from the property a piece at a time (in 4-byte units: 16 MiB).
constexpr std::uint32_t kPieceUnits = 4u << 20;

struct Free {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

struct Connection {
  xcb_connection_t* c = nullptr;
  ~Connection() {
    if (c) xcb_disconnect(c);
  }
};

xcb_atom_t Atom(xcb_connection_t* c, std::string_view name) {
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The next event of the given kind for our window; nothing after the timeout or on a
// broken connection.
Reply<xcb_generic_event_t> WaitFor(xcb_connection_t* c, std::uint8_t kind) {
  pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      Reply<xcb_generic_event_t> owned(event);
      if ((event->response_type & 0x7F) == kind) return owned;
    }
    if (xcb_connection_has_error(c)) return nullptr;
    if (poll(&fd, 1, kTimeoutMs) <= 0) return nullptr;
  }
}

// The property's whole value, read in pieces and then deleted (which, in an incremental
// transfer, asks the owner for the next piece). Nothing on a broken connection.
std::optional<QByteArray> TakeProperty(xcb_connection_t* c, xcb_window_t window,
                                       xcb_atom_t property, xcb_atom_t* type) {
  QByteArray value;
  std::uint32_t offset = 0;
  for (;;) {
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, kPieceUnits),
        nullptr));
    if (!reply) return std::nullopt;
    *type = reply->type;
    const int length = xcb_get_property_value_length(reply.get());
    value.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    if (reply->bytes_after == 0) break;
    offset += static_cast<std::uint32_t>(length) / 4;
  }
  xcb_delete_property(c, window, property);
  xcb_flush(c);
  return value;
}

}  // namespace

std::optional<SelectionSource> OtherProgramsSelection(bool clipboard) {
  if (QGuiApplication::platformName() != u"xcb") return std::nullopt;
  return SelectionSource{qEnvironmentVariable("DISPLAY"), clipboard};
}

std::optional<QByteArray> ReadSelectionUtf8(const SelectionSource& source) {
  Connection connection;
  int screenNumber = 0;
  const QByteArray display = source.display.toLocal8Bit();
  connection.c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
  xcb_connection_t* const c = connection.c;
  if (xcb_connection_has_error(c)) return std::nullopt;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return std::nullopt;
  const xcb_screen_t* const screen = screens.data;

  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
  const xcb_atom_t selection =
      source.clipboard ? Atom(c, "CLIPBOARD") : xcb_atom_t{XCB_ATOM_PRIMARY};
  const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
  const xcb_atom_t incr = Atom(c, "INCR");
  const xcb_atom_t property = Atom(c, "TAINOR_PASTE");
  xcb_convert_selection(c, window, selection, utf8, property, XCB_CURRENT_TIME);
  xcb_flush(c);

  const auto notify = WaitFor(c, XCB_SELECTION_NOTIFY);
  // An owner that stays silent gives nothing, as Qt's clipboard then gives (asking Qt
  // again would hold the window for as long again).
  if (!notify) return QByteArray();
  const auto* answer = reinterpret_cast<const xcb_selection_notify_event_t*>(notify.get());
  if (answer->property == XCB_ATOM_NONE) return std::nullopt;  // no owner, or no UTF-8
  xcb_atom_t type = XCB_ATOM_NONE;
  std::optional<QByteArray> text = TakeProperty(c, window, property, &type);
  if (!text) return QByteArray();
  if (type != incr) return text;

  // Incremental: each piece comes as a new value of the property, the last one empty. The
  // INCR value is the text's size at least.
  std::uint32_t atLeast = 0;
  if (text->size() >= 4) std::memcpy(&atLeast, text->constData(), sizeof atLeast);
  text->clear();
  text->reserve(std::min<qsizetype>(atLeast, qsizetype{1} << 30));
  for (;;) {
    const auto event = WaitFor(c, XCB_PROPERTY_NOTIFY);
    if (!event) return QByteArray();
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
    if (change->atom != property || change->state != XCB_PROPERTY_NEW_VALUE) continue;
    const std::optional<QByteArray> piece = TakeProperty(c, window, property, &type);
    if (!piece) return QByteArray();
    if (piece->isEmpty()) return text;
    text->append(*piece);
  }
}

}  // namespace tainor
