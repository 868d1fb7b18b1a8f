/*
 * Lets a test play the application behind a window: it sets a reaction for a message, acts on the
 * window, then reads back what arrived. The Probe procedure notes a message before looking for a
 * reaction, so the record also holds those that a reaction answers. A reaction that returns a
 * value settles the message; one that returns nothing, like a message without a reaction, leaves
 * it to DefWindowProc. The constructor registers the class, so a test can create windows at once.
 */
#pragma once
// A WindowSystem per test and a window class whose procedure records what
// it gets and lets each test add behaviour per message.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/inspect.h"
#include "platform/platform.h"

namespace karuno::platform::testing {

struct Received {
    WindowHandle window;
    unsigned message = 0;
    WordParam wordParam = 0;
    LongParam longParam = 0;
};

class PlatformTest : public ::testing::Test {
protected:
    using Reaction = std::function<std::optional<MessageResult>(WindowHandle, WordParam, LongParam)>;

    PlatformTest() {
        WindowClass probe;
        probe.name = "Probe";
        probe.style = CS_HREDRAW | CS_VREDRAW;
        probe.background = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
        probe.procedure = [this](WindowHandle window, unsigned message, WordParam wordParam, LongParam longParam) {
            received.push_back(Received{window, message, wordParam, longParam});
            if (auto reaction = reactions.find(message); reaction != reactions.end()) {
                if (auto result = reaction->second(window, wordParam, longParam)) return *result;
            }
            return DefWindowProc(window, message, wordParam, longParam);
        };
        RegisterClass(probe);
    }

    // Runs the pending messages before returning, so what showing the window brings is already in
    // received; a test that counts later messages may have to clear it first.
    WindowHandle TopLevel(int width = 400, int height = 300) {
        WindowHandle window = CreateWindow("Probe", "probe", WS_OVERLAPPEDWINDOW, 10, 10, width, height, {}, {});
        ShowWindow(window, SW_SHOW);
        DispatchPendingMessages();
        return window;
    }

    WindowHandle Child(WindowHandle parent, int x, int y, int width, int height, unsigned style = 0, int id = 1) {
        return CreateWindow("Probe", "", WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent, {}, id);
    }

    std::vector<Received> Messages(WindowHandle window, unsigned message) const {
        std::vector<Received> found;
        for (const Received& r : received) {
            if (r.window == window && r.message == message) found.push_back(r);
        }
        return found;
    }

    WindowSystem system;
    std::vector<Received> received;
    std::map<unsigned, Reaction> reactions;
};

}  // namespace karuno::platform::testing
