#pragma once
// An X server of the test's own (Xvfb on a free display) and a connection to it, where the test
// stands in for the window manager: it publishes the hints on the root window and takes the
// requests sent to it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OwnXvfb.h"

namespace tallisk::platform {

class OwnXServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.emplace(600 + static_cast<int>(getpid() % 300),
                        QStringList{"-screen", "0", "640x480x24", "-nolisten", "tcp"});
        if (!server_->Running()) GTEST_SKIP() << server_->Problem();
        display_ = server_->Display();
        c_ = xcb_connect(display_.c_str(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(c_), 0);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    void TearDown() override {
        if (c_) xcb_disconnect(c_);
        server_.reset();
    }

    static bool Await(const std::function<bool()>& ready) {
        QElapsedTimer timer;
        timer.start();
        while (!ready()) {
            if (timer.elapsed() > 5000) return false;
            QThread::msleep(10);
        }
        return true;
    }

    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    // A mapped window, filled by the server with `background` (0xRRGGBB) where one is given.
    xcb_window_t NewWindow(std::int16_t x = 10, std::int16_t y = 10, std::uint16_t width = 100,
                           std::uint16_t height = 80, std::optional<std::uint32_t> background = std::nullopt) {
        const xcb_window_t window = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root_, x, y, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, background ? XCB_CW_BACK_PIXEL : 0,
                          background ? &*background : nullptr);
        xcb_map_window(c_, window);
        Sync();
        return window;
    }

    void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    // What a window manager publishes on the root window.
    void Publish(const std::vector<xcb_window_t>& clients, xcb_window_t active) {
        const xcb_atom_t supported[] = {Atom("_NET_CLIENT_LIST"), Atom("_NET_ACTIVE_WINDOW"),
                                        Atom("_NET_WM_STATE")};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 3,
                            supported);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
                            static_cast<std::uint32_t>(clients.size()), clients.data());
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32,
                            1, &active);
        Sync();
    }

    // The next client message sent to the root window, within a few seconds.
    std::optional<xcb_client_message_event_t> NextRequest() {
        std::optional<xcb_client_message_event_t> found;
        Await([&] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE && !found)
                    found = *reinterpret_cast<xcb_client_message_event_t*>(event);
                std::free(event);
                if (found) break;
            }
            return found.has_value();
        });
        return found;
    }

    std::optional<test::OwnXvfb> server_;
    std::string display_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
};

}  // namespace tallisk::platform
