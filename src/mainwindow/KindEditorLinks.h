#pragma once
// The editors of table/graph and record parts as the board opens them (Ctrl+Enter, a double
// click, the new-table button).
#include <memory>

#include "mainwindow/BoardToolNeighbours.h"

namespace tallisk {

class TRecEditF;

class TTableEditorLinks final : public TTablePartEditors {
public:
    void EditTablePart(TObj& part) override;
    void AddTablePart(bool asChild) override;
};

// The record editor is one window that stays open beside the board, for one part at a time.
class TRecordEditorLink final : public TRecordingPartEditor {
public:
    TRecordEditorLink();
    ~TRecordEditorLink() override;
    void EditRecordingPart(TObj& part) override;

private:
    std::unique_ptr<TRecEditF> editor_;
};

}  // namespace tallisk
