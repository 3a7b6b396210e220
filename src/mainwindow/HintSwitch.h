#pragma once
#include <QObject>

#include "platform/Hints.h"

namespace tallisk {

// The application's hint switch: while hints are suppressed, an application-wide event filter
// swallows every tool-tip event, and a tip already on the screen goes away.
class THintSwitch final : public QObject, public platform::HintService {
public:
    THintSwitch();
    ~THintSwitch() override;
    THintSwitch(const THintSwitch&) = delete;
    THintSwitch& operator=(const THintSwitch&) = delete;

    void SuppressHints(bool on) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool suppressed_ = false;
};

}  // namespace tallisk
