#pragma once
// What the board tools' commands ask of the dialogs and editors of other folders: the colour
// and tool dialogs, and the editors and makers of the part kinds.  One interface per owner;
// each owner installs its implementation at start-up.
#include <cstdint>

#include "dialogs/DialogServices.h"
#include "imaging/Rect.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;

// The media's camera part editor and the camera's still pictures (sound parts go to the media
// directly).
class TMediaPartEditorsNone;
class TMediaPartEditors {
public:
    using None = TMediaPartEditorsNone;
    virtual ~TMediaPartEditors() = default;
    virtual void EditCameraPart(TObj& part) = 0;
    // A still picture from the camera added to the board.
    virtual void AddCameraImage() = 0;
};
class TMediaPartEditorsNone : public TMediaPartEditors {
public:
    void EditCameraPart(TObj&) override {}
    void AddCameraImage() override {}
};
inline TMediaPartEditors& MediaPartEditors() { return platform::SlotOf<TMediaPartEditors>().Get(); }

// The screen's part makers: the screen cut window (kind 5) and the screen capture window with
// its recording (kind 8), each adding what it took to the board.
class TScreenPartMakersNone;
class TScreenPartMakers {
public:
    using None = TScreenPartMakersNone;
    virtual ~TScreenPartMakers() = default;
    virtual void AddScreenPart(std::int32_t kind, bool asChild) = 0;
};
class TScreenPartMakersNone : public TScreenPartMakers {
public:
    void AddScreenPart(std::int32_t, bool) override {}
};
inline TScreenPartMakers& ScreenPartMakers() { return platform::SlotOf<TScreenPartMakers>().Get(); }

// The recording's editor of a recording part's settings and contents.
class TRecordingPartEditorNone;
class TRecordingPartEditor {
public:
    using None = TRecordingPartEditorNone;
    virtual ~TRecordingPartEditor() = default;
    virtual void EditRecordingPart(TObj& part) = 0;
};
class TRecordingPartEditorNone : public TRecordingPartEditor {
public:
    void EditRecordingPart(TObj&) override {}
};
inline TRecordingPartEditor& RecordingPartEditor() { return platform::SlotOf<TRecordingPartEditor>().Get(); }

// The tables' settings dialog, for a table part and for a new one.
class TTablePartEditorsNone;
class TTablePartEditors {
public:
    using None = TTablePartEditorsNone;
    virtual ~TTablePartEditors() = default;
    virtual void EditTablePart(TObj& part) = 0;
    virtual void AddTablePart(bool asChild) = 0;
};
class TTablePartEditorsNone : public TTablePartEditors {
public:
    void EditTablePart(TObj&) override {}
    void AddTablePart(bool) override {}
};
inline TTablePartEditors& TablePartEditors() { return platform::SlotOf<TTablePartEditors>().Get(); }

}  // namespace tallisk
