#pragma once
#include <QCursor>
#include <map>

#include "platform/Cursors.h"

namespace tallisk::platform {

// The program's cursors as Qt cursors: system shapes, or pictures made into a pixmap.  Showing
// one overrides the cursor of every window of the program.  Needs a QGuiApplication.
class QtCursors final : public CursorService {
public:
    ~QtCursors() override;
    bool RegisterShape(std::int16_t id, CursorShape shape) override;
    bool RegisterPicture(std::int16_t id, const CursorPicture& picture) override;
    bool HasCursor(std::int16_t id) const override { return cursors_.count(id) != 0; }
    void ShowCursor(std::int16_t id) override;
    std::int16_t ShownCursor() const override { return shown_; }

    // The Qt cursor for an id (the arrow for an unknown one), for forms that set a widget's cursor.
    QCursor CursorFor(std::int16_t id) const;

private:
    std::map<std::int16_t, QCursor> cursors_;
    std::int16_t shown_ = 0;
    bool overriding_ = false;
};

// Installs the Qt cursors for the program's lifetime.
void InstallQtCursors();

}  // namespace tallisk::platform
