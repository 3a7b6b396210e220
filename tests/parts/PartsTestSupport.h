#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ByteWriter.h"
#include "TempBlockCache.h"
#include "common/Globals.h"
#include "container/File.h"
#include "container/MemoryStream.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace tallisk::test {

// What every part test needs: recorded message boxes, a temporary folder of its own and the
// block cache through which containers are made.
class PartsEnv {
public:
    std::vector<std::string> Boxes() const { return ui.boxes.Texts(); }
    // A file in the folder holding these bytes that stays after it is closed; its path.
    std::string KeptFile(const std::string& stem, const std::string& bytes);

    platform::HeadlessUi ui;
    std::string folder = platform::SystemTempFolder() + "/tallisk-parts-test";

private:
    TempBlockCache cache_{folder};
};

// Marks a board as running for its lifetime and puts the earlier state back however the test
// leaves the scope.
class ScopedBoardRunning {
public:
    ScopedBoardRunning() : saved_(BoardRunning) { BoardRunning = 1; }
    ~ScopedBoardRunning() { BoardRunning = saved_; }
    ScopedBoardRunning(const ScopedBoardRunning&) = delete;
    ScopedBoardRunning& operator=(const ScopedBoardRunning&) = delete;

private:
    decltype(BoardRunning) saved_;
};

// A plain container image (header, directory, data) made from the board's byte layout.
std::string ContainerImage(const std::vector<std::pair<std::string, std::string>>& files,
                           const std::string& magic = "Quorvelan 021000");

// Numbers the tree, writes "/" of the root's container (id count, then the root's record) and
// returns the bytes.
std::string WriteTreeFile(TObj& root);

// Opens a board from a container image held in memory.
std::unique_ptr<TObj> OpenImage(const std::string& image);

// All bytes of an open virtual file (it is left at their end).
std::string FileBytes(TVFile& file);
// The bytes of a virtual file.
std::string ReadVirtualFile(TPFile& container, const std::string& name);
void WriteVirtualFile(TPFile& container, const std::string& name, const std::string& bytes);

// Gives every part of the subtree its page ids (as a saved board has them).
void AssignPageIdsDeep(TObj& part);

struct ChildRec;

// One part record of the part tree, written byte by byte from the board's byte layout.
struct PartRec {
    std::string name = "P";
    std::string memo;
    std::int8_t kind = 5;
    std::uint32_t flags = 0;
    std::int32_t width = 32;
    std::int32_t height = 32;
    double x = 0;
    double y = 0;
    std::int16_t alpha = 255;
    std::uint16_t option = 0;
    double scaleX = 1;
    double scaleY = 1;
    double angle = 0;
    double pagePos = 0;
    std::string text;
    // Connector records (id + record each), already encoded, and their count.
    std::string connectors;
    std::int32_t connectorCount = 0;
    std::string script;
    // Variable-list strings, already encoded, and the number of strings (two per entry).
    std::string variables;
    std::int32_t variableStrings = 0;
    std::vector<std::int32_t> code;
    std::vector<double> numbers;
    std::vector<std::string> stringConsts;
    std::vector<std::string> dataLines;
    std::string equations;
    std::int32_t equationCount = 0;
    std::vector<std::int32_t> handlers;  // words, three per handler
    std::string settings = DefaultSettings();
    std::int32_t listFlags = 0;
    std::vector<std::int32_t> pageTimes;
    std::vector<std::int32_t> pageEffects;
    std::vector<ChildRec> children;
    struct Placement {
        std::int32_t id = 0;
        std::int16_t alpha = 255;
        std::int16_t target = -1;
        double x = 0, y = 0, scaleX = 1, scaleY = 1, angle = 0, pagePos = 0;
    };
    std::vector<std::string> pages = {"0\t"};
    std::vector<std::vector<Placement>> placements;  // per page; missing pages have none
    // Root only (written when `root` is set).
    bool root = false;
    std::vector<std::pair<std::string, std::int32_t>> messages;
    // Overrides of fixed-block counts (-2 = take the real count).
    std::int32_t pageCountOverride = -2;
    std::int32_t childCountOverride = -2;

    static std::string DefaultSettings();
    void Emit(ByteWriter& w) const;
};

// A child's serial id and record.
struct ChildRec {
    std::int32_t id = 0;
    PartRec part;
};

// A part record with this name and all else as default.
PartRec NamedRec(const std::string& name);

// A root record whose children stand once each on its first page, with default placements.
PartRec RootRec(const std::string& name = "R", const std::vector<ChildRec>& children = {});

// "/" of a board: the id count, then the root's record.
std::string TreeRecord(std::int32_t idCount, const PartRec& root);

}  // namespace tallisk::test
