#pragma once
#include "platform/Ui.h"

namespace tallisk::platform {

// Qt implementations of the user-interface services; need a QApplication.
class QtMessageBoxes final : public MessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override;
};

class QtEventPump final : public EventPump {
public:
    void ProcessPendingEvents() override;
};

class QtTimers final : public TimerFactory {
public:
    std::unique_ptr<Timer> CreateTimer() override;
};

// Installs the Qt services for the program's lifetime.
void InstallQtUi();

}  // namespace tallisk::platform
