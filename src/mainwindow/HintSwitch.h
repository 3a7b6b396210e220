#pragma once
#include <QObject>

#include "platform/Hints.h"

namespace tallisk {

class TMyHintWindow;

// The application's hint switch: while hints are suppressed, an application-wide event filter
// swallows every tool-tip event, and a tip already on the screen goes away.  Otherwise the
// program's hint window, once given, takes the tool-tip events and the input that closes it.
class THintSwitch final : public QObject, public platform::HintService {
public:
    THintSwitch();
    ~THintSwitch() override;
    THintSwitch(const THintSwitch&) = delete;
    THintSwitch& operator=(const THintSwitch&) = delete;

    void SuppressHints(bool on) override;
    // From now on hints show in the program's own hint window instead of the standard tip.
    void UseHintWindow(TMyHintWindow* window) { window_ = window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool suppressed_ = false;
    TMyHintWindow* window_ = nullptr;
};

}  // namespace tallisk
