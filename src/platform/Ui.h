#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tallisk::platform {

// Modal-result codes; callers compare against these numbers.
enum ModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7, mrYesToAll = 10 };

enum class MessageKind { Error, Information, Warning, Confirmation };

struct MessageButton {
    std::string label;
    int result = mrOk;
};

struct MessageBoxRequest {
    MessageKind kind = MessageKind::Information;
    std::string title;
    std::string text;
    std::vector<MessageButton> buttons;  // in display order
    int defaultResult = mrOk;
    int escapeResult = mrOk;  // what Escape and the close box give
    // Where the box opens once its size is known: its left and top edges for a box of that width
    // and height.  Without it the window system places the box.
    std::function<std::pair<int, int>(int width, int height)> place;
};

// Shows a modal, stay-on-top message box and returns the chosen button's result.
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual int Show(const MessageBoxRequest& request) = 0;
};

// Lets pending window-system events be handled once.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void ProcessPendingEvents() = 0;
};

// A repeating timer on the main thread.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void SetInterval(int ms) = 0;
    virtual int Interval() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;
    std::function<void()> OnTimer;
};

class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<Timer> CreateTimer() = 0;
};

// The user-interface services in force.  The program installs the Qt implementations at start;
// until then (and in tests) the headless ones serve.
struct UiServices {
    MessageBoxService* messageBoxes = nullptr;
    EventPump* pump = nullptr;
    TimerFactory* timers = nullptr;
};

UiServices& Ui();
// Installs services; null members fall back to the headless implementations.
void InstallUi(const UiServices& services);

}  // namespace tallisk::platform
