// Makes the seed corpora of the fuzz targets with the program's own writers, so that fuzzing
// starts from inputs that pass the first checks of every reader (the container's magic alone sits
// 2254 bytes in) instead of having to find them by chance.
//
//   make_seeds <folder>     writes <folder>/<target>/<seed> for every target
//
// The seeds follow each target's input layout: where a target reads a leading selector or size
// byte, the seed starts with it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CameraSeeds.h"
#include "FuzzSupport.h"
#include "MediaSeeds.h"
#include "ReaderSeeds.h"
#include "board/QzExe.h"
#include "board/SettingsFiles.h"
#include "common/Shortcutfile.h"
#include "container/MemoryStream.h"
#include "container/PFile.h"
#include "expr/ExpressionExport.h"
#include "expr/Prog.h"
#include "imaging/Effect.h"
#include "imaging/GIFImage.h"
#include "imaging/Image.h"
#include "imaging/Jpeg.h"
#include "imaging/Png.h"
#include "kinds/Kinds.h"
#include "kinds/TextObjData.h"
#include "parts/Connector.h"
#include "parts/Equation.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"
#include "platform/Codec.h"
#include "platform/Files.h"
#include "platform/InstanceChannel.h"
#include "platform/Settings.h"
// The metafile tests' writer of small WMF and EMF files.
#include "../../tests/kinds/MetafileBytes.h"
#include "recording/RecObjData.h"
#include "recording/RecordingKind.h"
#include "seeds/DrawnSeeds.h"
#include "seeds/TableSeeds.h"
#include "NetApplySeeds.h"
#include "NetMessageSeeds.h"

namespace tallisk {
namespace {

// Little-endian fields for the picture files that no writer of ours makes whole.
class Bytes {
public:
    // Keeps the low eight bits, so callers may pass wider sums or shifted words. GifFile's colour
    // table relies on it: 3 * 90 = 270 is stored as 14. Returning the object lets a whole header
    // be chained in file order.
    Bytes& U8(std::uint32_t v) {
        text.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    // U8 does the masking, so the low byte goes out first and v >> 8 may still carry higher bits:
    // 0x1234 becomes 34 12.
    Bytes& U16(std::uint32_t v) { return U8(v).U8(v >> 8); }
    // A negative int passed here arrives as its two's complement. BmpFile uses that for a top-down
    // height: -3 is written as FD FF FF FF.
    Bytes& U32(std::uint32_t v) { return U16(v).U16(v >> 16); }
    // Appends the bytes without a length or terminator, so a length byte the format needs has to
    // be written by the caller, as GifFile writes 11 before its extension name. A plain literal
    // passed here ends at its first zero byte.
    Bytes& Raw(const std::string& bytes) {
        text += bytes;
        return *this;
    }
    std::string text;
};

// Makes the leading selector and size bytes of the seeds. Byte(0) is a string of length one that
// holds a zero, not an empty string, so a selector of 0 still takes its place in the input.
std::string Byte(std::uint8_t b) { return std::string(1, static_cast<char>(b)); }

// Maps a seed to <root>/<target>/<name> and counts what was added. The target name has to be the
// folder that the fuzz target's corpus is read from, and names must differ within a target because
// two equal ones share a path.
class SeedFolder {
public:
    explicit SeedFolder(std::string root) : root_(std::move(root)) { platform::MakeDirectories(root_); }

    // Makes the target's folder on each call, so a new target needs no set-up beyond its first
    // seed. The bytes are written as they are, including leading selector bytes, which the caller
    // puts in front.
    void Add(const std::string& target, const std::string& name, const std::string& bytes) {
        platform::MakeDirectories(root_ + "/" + target);
        fuzz::WriteWholeFile(root_ + "/" + target + "/" + name,
                             {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        // Counts calls, not files: adding the same target and name twice raises it by two. The
        // number is printed at the end of main.
        ++count_;
    }
    int Count() const { return count_; }

private:
    std::string root_;
    int count_ = 0;
};

// Reads a virtual file whole, whatever its current position. The seek matters because Record
// passes a file that has just been written and so stands at its end; an empty file gives an empty
// string without a read.
std::string Contents(TVFile& file) {
    std::string bytes(static_cast<std::size_t>(file.GetSize()), '\0');
    file.Seek(0);
    if (!bytes.empty()) file.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return bytes;
}

// Opens the named stream for the length of this call and returns a copy of its bytes. A writer of
// the same stream should have been closed or saved before, as RecordingSeeds does with its own
// scope.
std::string VirtualFile(TPFile& container, const std::string& name) {
    TVFile file(&container, name);
    return Contents(file);
}

// What a record writer puts into a fresh scratch stream.
template <typename Write>
std::string Record(TPFile& scratch, Write&& write) {
    TVFile file(&scratch, "*seed");
    // All calls share the one scratch name "*seed", so what the previous record left has to go
    // before the new one is written; otherwise a short record could end in the tail of a longer
    // one. For the same reason the write callback must not call Record itself.
    file.Clear();
    write(file);
    return Contents(file);
}

// Stops the whole run with status 1 when the file is missing or empty, so a save that produced
// nothing cannot turn into an empty seed.
std::string ReadDiskFile(const std::string& path) {
    bool ok = false;
    std::string bytes = platform::ReadWholeFile(path, &ok);
    if (!ok || bytes.empty()) {
        std::fprintf(stderr, "make_seeds: %s was not written\n", path.c_str());
        std::exit(1);
    }
    return bytes;
}

// A picture with a gradient, a transparent corner and a half-transparent band.
TImg Picture(std::int32_t width, std::int32_t height) {
    // The pixel words are 0xAARRGGBB. Callers choose the size, and the pattern is computed from
    // the coordinates alone, so equal sizes give equal pictures and the seeds stay the same from
    // run to run.
    TImg image(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            // The corner test comes first and wins over the band. In a 5 x 3 picture the band is
            // row 1, where x = 0 and 1 are fully transparent (x + y is 1 and 2) and x = 2 to 4 get
            // alpha 0x80.
            std::uint32_t alpha = x + y < 3 ? 0 : y == height / 2 ? 0x80 : 0xFF;
            // Red climbs with x but stays below 255: width 5 gives 0, 51, 102, 153, 204. Green
            // wraps at a byte, so row 7 has 280 & 0xFF = 24; without the mask it would spill into
            // red. Transparent pixels keep their colour under alpha 0.
            image.Row(y)[x] =
                alpha << 24 | static_cast<std::uint32_t>(x * 255 / width) << 16 | (y * 40 & 0xFF) << 8 | 0x60;
        }
    }
    return image;
}

std::string StoredPicture(TPFile& scratch, TImg& image, std::int32_t quality) {
    // The bytes are copied out of the scratch file before the next Record call clears it, so
    // several stored pictures can be joined in one expression, as the image_pages seeds do.
    return Record(scratch, [&](TVFile& file) { image.SaveStored(file, quality); });
}

// The program writer copies a player; a small file of our own stands in for it.
class SeedPlayer : public TProgramWriterServicesNone {
public:
    explicit SeedPlayer(std::string folder) : folder_(std::move(folder)) {
        // The size 15 counts the 14 characters and the line feed but not the literal's closing
        // zero. The file must exist under this name before SaveAsProgram runs, because
        // RunningProgramPath hands out exactly this path.
        fuzz::WriteWholeFile(folder_ + "/" + FullProgramName,
                             {reinterpret_cast<const std::uint8_t*>("player program\n"), 15});
    }
    std::string RunningProgramPath() override { return folder_ + "/" + FullProgramName; }
    std::string ProgramFolder() override { return folder_; }

private:
    std::string folder_;
};

// --- the board -------------------------------------------------------------------------------

TConnector& AddConnector(TObj& part, double x, double y, std::uint8_t kind, const std::string& variable) {
    // The part owns the connector through a unique_ptr, so the reference returned here stays valid
    // when the vector grows later. MakeBoard keeps two such references and links them afterwards.
    part.Connectors.push_back(std::make_unique<TConnector>());
    TConnector& connector = *part.Connectors.back();
    // Owner is set before the binding and the position update below. Those calls get just a name
    // or nothing at all, so the connector's own fields are all they have to find the part by.
    connector.Owner = &part;
    connector.RelX = x;
    connector.RelY = y;
    connector.Radius = 10;
    connector.Kind = kind;
    // An empty name leaves the connector unbound. A name should belong to a variable the part
    // already has, which is why MakeBoard compiles the scripts before it adds connectors.
    if (!variable.empty()) connector.BindVariableByName(variable);
    // Takes no arguments and so has to come after Owner, RelX and RelY are set.
    connector.UpdateAbsolutePosition();
    return connector;
}

// Two pages, parts with children, own and referenced variables, equations, handlers, linked
// connectors, a text part and an image part with two pages of stored pictures.
std::unique_ptr<TObj> MakeBoard(TProgF& prog) {
    // Builds the tree in the order that the later steps need: parts and pages first, then the
    // stored pictures, the compile of all scripts, the connectors that bind to compiled variables,
    // and the page ids last.
    auto root = std::make_unique<TObj>(nullptr, "board", KindControl, 0);
    root->Width = 320;
    root->Height = 240;
    root->InsertPage(1, "まとめ", -1);
    // The time and effect lists have one entry per page: two here for the root's two pages, three
    // below for the three pages of a. Adding a page means adding an entry.
    root->PageTimes = std::vector<std::int32_t>{800, 1200};
    root->PageEffects = std::vector<std::int32_t>{1, 2};

    // The new part is attached to the parent given to its constructor and found again through
    // Children, so nothing here deletes it. As the first child it is also the one BoardSeeds saves
    // as a part file.
    TObj* a = new TObj(root.get(), "a", KindControl, 0);
    a->X = 40;
    a->Y = 30;
    a->InsertPage(1, "二", -1);
    a->InsertPage(2, "三", -1);
    a->PageTimes = std::vector<std::int32_t>{400, 600, 900};
    a->Memo = "連立方程式";
    // The two equations form a system with the solution x = 3, y = 2 (2*3 + 3*2 = 12 and 3 - 2 =
    // 1). The last line refers to b and inner, which are created further down, so the script can
    // be compiled only once the whole tree stands.
    a->ExprSource = "double x, y;\r\n2*x + 3*y = 12;\r\nx - y = 1;\r\nw = @b@n + @b@x + inner@t;\r\n";
    TObj* inner = new TObj(a, "inner", KindControl, 0);
    inner->ExprSource = "double t;\r\nt = @@x * 0.5;\r\nint k[3];\r\nk[1] = 2;\r\n";
    inner->Angle = 0.25;

    TObj* b = new TObj(root.get(), "b", KindControl, 0);
    b->X = 160;
    b->Y = 90;
    b->ExprSource = "int n;\r\nstring s;\r\nn = 3;\r\ns = \"三角\";\r\n";
    b->DataList = {"1,2,3", "データ"};

    TObj* label = new TObj(root.get(), "label", KindText, 0);
    label->Width = 60;
    label->Height = 24;
    // The cast succeeds only if the text kind was registered before the part was made, as main
    // does. Otherwise the label stays without text and BoardSeeds leaves out its text_record,
    // rtf_reader and typed_text seeds.
    if (auto* text = dynamic_cast<TTextObjData*>(label->KindData.get()))
        text->SetPlainText(u"授業のメモ\r\nsecond line", 0, nullptr);
    // A reference to a part that is not there leaves a compile message in the tree's record.
    label->ExprSource = "z = gone@q;\r\n";

    TObj* pic = new TObj(root.get(), "pic", KindImage, 1);
    pic->Width = 24;
    pic->Height = 16;
    pic->InsertPage(1, "", -1);
    // The streams are named by the part's path and the page number, "!0" and "!1", and the
    // pictures have the part's own 24 x 16 size. The two qualities, 100 and 75, put two forms of
    // stored picture into one board.
    for (int page = 0; page < 2; ++page) {
        TVFile stored(root->PFile.get(), pic->GetPath() + "!" + std::to_string(page));
        Picture(24, 16).SaveStored(stored, page == 0 ? 100 : 75);
    }

    // Runs after all parts exist, so references between them can be resolved, and before the
    // connectors, which look up x, n and t by name among the variables these scripts declare.
    prog.CompileTree(*root, false);
    TConnector& out = AddConnector(*a, 10, 0, ConnectAuto, "x");
    TConnector& in = AddConnector(*b, -10, 0, FixInput, "n");
    // Both ends must be bound by now: out carries x of part a and in carries n of part b, so the
    // link joins two different parts.
    out.LinkTo(in, nullptr);
    AddConnector(*inner, 0, 5, Deform, "t");
    // The pages above were inserted with -1 where NetBoardSeeds passes a new page id, so the ids
    // are given in one go once no more pages are added.
    root->AssignPageIdsDeep();
    return root;
}

// Every part of the tree, depth first.
template <typename Visit>
void ForEachPart(TObj& part, Visit&& visit) {
    // Visits a parent before its children; on the seed board the order is board, a, inner, b,
    // label, pic. The same visitor object is used at every depth, so it may gather state, but it
    // must not add or remove children while the loop runs.
    visit(part);
    for (const auto& child : part.Children) ForEachPart(*child, visit);
}

// The order matters: the document saves come first because the "/" tree and the text part's
// streams are later read from board.PFile as those saves left them. A save that returns anything
// but 0 ends the run with status 1.
void BoardSeeds(SeedFolder& seeds, TObj& board, const std::string& folder) {
    // Single records go into the scratch container and not into the board's own, so writing them
    // leaves the streams of the saved board alone.
    TPFile& scratch = *FileM->ScratchPFile();

    // The documents: every layout a board file comes in, with the selector byte of container_open.
    if (board.SaveDocument(folder + "/board.qzb", false, -1) != 0) std::exit(1);
    seeds.Add("container_open", "plain", Byte(0) + ReadDiskFile(folder + "/board.qzb"));
    if (board.SaveAsImageBoard(folder + "/board.jpeg") != 0) std::exit(1);
    seeds.Add("container_open", "image-5.71", Byte(1) + ReadDiskFile(folder + "/board.jpeg"));
    if (board.SaveAsJpegBoard(folder + "/older.jpeg") != 0) std::exit(1);
    seeds.Add("container_open", "image-5.70", Byte(1) + ReadDiskFile(folder + "/older.jpeg"));
    SeedPlayer player(folder);
    // The service holds a bare pointer to the local player. It is taken out again right after the
    // save and before the result is looked at, so no way on from here leaves a pointer to a
    // destroyed object.
    InstallProgramWriterServices(&player);
    const std::int32_t program = board.PFile->SaveAsProgram(folder + "/board.exe");
    InstallProgramWriterServices(nullptr);
    if (program != 0) std::exit(1);
    seeds.Add("container_open", "program", Byte(2) + ReadDiskFile(folder + "/board.exe"));
    // Saved to memory, not to disk. container_open gets the bytes behind its selector 3, while
    // part_file gets them bare because that target takes its whole input as the file.
    TMemoryStream image;
    if (board.SaveToStream(image, -1) != 0) std::exit(1);
    seeds.Add("container_open", "memory", Byte(3) + std::string(image.View()));
    seeds.Add("part_file", "board", std::string(image.View()));
    // The first 3000 bytes still contain the magic at 2254, so a reader gets past that check and
    // then runs out of data.
    seeds.Add("part_file", "cut-short", std::string(image.View().substr(0, 3000)));
    if (board.Children.front()->SavePartAs(folder + "/a.bhn") != 0) std::exit(1);
    seeds.Add("container_open", "part-file", Byte(0) + ReadDiskFile(folder + "/a.bhn"));

    // The part tree as the saves left it ("/" holds the id count and the root's record), read
    // from a file of the current version and from memory.
    const std::string tree = VirtualFile(*board.PFile, "/");
    // parts_tree takes this byte modulo 6. 0 wraps the tree with the first magic and opens it from
    // a file; 5 uses the same magic through a memory stream. The tree goes in without a container
    // because the target builds one around it.
    seeds.Add("parts_tree", "file", Byte(0) + tree);
    seeds.Add("parts_tree", "memory", Byte(5) + tree);

    seeds.Add("transfer_record", "record", Record(scratch, [&](TVFile& file) {
                  // AssignSerialIds numbers the parts and returns the count that opens the record,
                  // so it has to run before WriteForTransfer. NetBoardSeeds lays out its tree the
                  // same way.
                  file.WriteInt(board.AssignSerialIds(0));
                  board.WriteForTransfer(file);
              }));
    for (const auto& child : board.Children) {
        // Only text parts get an update block here; on this board that is label, which gives the
        // seed "update-label". The offset is required by the call and not used afterwards.
        if (child->Kind != KindText) continue;
        std::int32_t offset = 0;
        const std::vector<std::uint8_t> block = child->BuildTransferUpdate(&offset);
        seeds.Add("transfer_record", "update-" + child->Name, std::string(block.begin(), block.end()));
    }

    // The records inside the tree, each as its own writer makes it.  The targets of variables and
    // connectors read a leading byte whose bit 0 chooses an id table; both choices get the record.
    const auto addBoth = [&](const std::string& target, const std::string& name, const std::string& record) {
        seeds.Add(target, name + "-page", Byte(0) + record);
        seeds.Add(target, name + "-ids", Byte(1) + record);
    };
    // The records below are written one by one, without the count that begins a whole tree, so the
    // parts are numbered once for the entire board before the first of them is written.
    board.AssignSerialIds(0);
    ForEachPart(board, [&](TObj& part) {
        // One counter runs through the part's variables, connectors and equations, so names stay
        // unique but a target may start above 0. With two owned variables and one connector, the
        // variables are -0 and -1 and the connector is -2.
        int n = 0;
        for (const TVarItem& item : part.VarList) {
            // An item without an owned value has no value object to write. It is skipped and does
            // not use up a number.
            if (item.Owned)
                addBoth("variable_record", part.Name + "-" + std::to_string(n++),
                        Record(scratch, [&](TVFile& file) { item.Owned->SaveToVFile(file); }));
        }
        for (const auto& connector : part.Connectors)
            addBoth("connector_record", part.Name + "-" + std::to_string(n++),
                    Record(scratch, [&](TVFile& file) { connector->SaveToVFile(file); }));
        // Equations go straight to Add, without the pair of leading bytes that addBoth puts before
        // variables and connectors.
        for (const auto& equation : part.EquationList)
            seeds.Add("equation_record", part.Name + "-" + std::to_string(n++),
                      Record(scratch, [&](TVFile& file) { equation->SaveToVFile(file); }));
        seeds.Add("snapshot_header", part.Name,
                  Record(scratch, [&](TVFile& file) { part.WriteHeader(file); }));
        // Parts without a script, such as the root and pic, would give empty seeds here. Where
        // there is a script, the same text feeds both the tokenizer and the compiler target.
        if (!part.ExprSource.empty()) {
            seeds.Add("tokenizer", part.Name, part.ExprSource);
            seeds.Add("compile_script", part.Name, part.ExprSource);
        }
        // True for label alone on this board. Its "!0" and "!1" streams are read from the board's
        // container and not written anew, so they are what the saves above stored.
        if (auto* text = dynamic_cast<TTextObjData*>(part.KindData.get())) {
            // The size byte, then the record and the picture as SplitTwo takes them.
            const std::string path = part.GetPath();
            seeds.Add("text_record", part.Name,
                      Byte(239) + fuzz::JoinTwo(VirtualFile(*board.PFile, path + "!0"),
                                                VirtualFile(*board.PFile, path + "!1")));
            seeds.Add("rtf_reader", part.Name, text->Rtf);
            seeds.Add("typed_text", part.Name, text->GetPlainText());
        }
    });
}

// The board of the expression_import target (Board, Board/A, Board/A/B), exported as a file.
void ExpressionSeeds(SeedFolder& seeds, TProgF& prog) {
    // The names and nesting must stay Board, Board/A and Board/A/B, because an exported list is
    // matched against parts by these paths when the target imports it.
    TObj root(nullptr, "Board", KindImage, -1);
    auto* a = new TObj(&root, "A", KindText, -1);
    auto* b = new TObj(a, "B", KindText, -1);
    a->ExprSource = "double x, y;\r\nx + y = 1;\r\nx - y = 0;";
    b->ExprSource = "int n;\r\nn = @@x * 2;\r\ns = \"日本語\";";
    prog.CompileTree(root, false);
    // The export time is a constant and not the clock, so repeated runs give the same bytes.
    const std::string list = BuildExpressionList(root, TExportTime{2024, 4, 1, 9, 30, 0});
    seeds.Add("expression_import", "board", EncodeExpressionFile(list));
    seeds.Add("expression_import", "utf8", EncodeExpressionFile(list + "// ©\r\n"));
    seeds.Add("expression_import", "bare", EncodeExpressionFile("x = 1;\r\ny = x + 2;\r\n"));
    // As a text editor saves it: UTF-8 without a byte-order mark.
    seeds.Add("expression_import", "utf8-unmarked", list);
    // prog belongs to main and is used beyond this function, so a flag raised by compiling these
    // scripts is taken back here.
    prog.CompileErrorFlag = false;
}

// --- pictures --------------------------------------------------------------------------------

// A GIF89a file around blocks of our frame writer: screen, a global table of 2^bits colours, an
// optional looping extension, the frames and the trailer.
std::string GifFile(int width, int height, int bits, std::vector<TFrameInfo*> frames, bool loop) {
    // info takes bare pointers to the frames, and the frames in turn point to the callers' index
    // vectors. All of them have to live until SaveToStream has returned.
    TSaveInfo info;
    info.siNumFrames = static_cast<std::int32_t>(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) info.siFrames[i] = frames[i];
    TMemoryStream blocks;
    if (!Gifimage::SaveToStream(blocks, info)) std::exit(1);
    Bytes file;
    // The packed byte marks a global colour table and stores its size as bits - 1: bits = 2 gives
    // 0x81, a table of four colours. The two zero bytes after it are the background index and the
    // aspect ratio.
    file.Raw("GIF89a").U16(width).U16(height).U8(0x80 | (bits - 1)).U8(0).U8(0);
    // Has to write exactly 2^bits entries of three bytes, since a reader finds the first block by
    // that count. Entry 3 is 150, 165 and 270 cut to 14.
    for (int i = 0; i < (1 << bits); ++i) file.U8(i * 50).U8(255 - i * 30).U8(i * 90);
    // The lengths are written by hand: 11 for the name and 3 for the data block, which holds the
    // byte 1 and a 16-bit repeat count. A count of 0 means repeat for ever, and the last zero ends
    // the extension.
    if (loop) file.U8(0x21).U8(0xFF).U8(11).Raw("NETSCAPE2.0").U8(3).U8(1).U16(0).U8(0);
    return file.Raw(std::string(blocks.View())).U8(0x3B).text;
}

TFrameInfo Frame(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                 const std::vector<std::uint8_t>& indexes, int colours) {
    TFrameInfo frame;
    frame.iiLeft = left;
    frame.iiTop = top;
    frame.iiWidth = width;
    frame.iiHeight = height;
    // Stores a pointer into the caller's vector and copies nothing, so the vector must outlive the
    // frame and hold width * height indexes. A temporary vector must not be passed.
    frame.iiData = indexes.data();
    frame.iiColorUsed = colours;
    frame.iiDelay = 120;
    return frame;
}

void GifSeeds(SeedFolder& seeds) {
    // The sizes are those of the frames below: 12 for 4 x 3, 48 for 8 x 6 and 6 for 3 x 2.
    std::vector<std::uint8_t> small(12), large(8 * 6), patch(3 * 2);
    for (std::size_t i = 0; i < small.size(); ++i) small[i] = static_cast<std::uint8_t>(i % 2);
    // Multiplies before taking the remainder, so the indexes run 0, 3, 2, 1 and repeat; all stay
    // below the four colours of the table.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7 % 4);
    // Gives 3, 2, 1, 0, 3, 2. The single 0 is the first pixel of the second row; in the frame
    // placed at (2, 1) below, where index 0 is transparent, the picture underneath shows through
    // at (2, 2).
    for (std::size_t i = 0; i < patch.size(); ++i) patch[i] = static_cast<std::uint8_t>(3 - i % 4);

    TFrameInfo one = Frame(0, 0, 4, 3, small, 2);
    seeds.Add("gif_import", "still", GifFile(4, 3, 1, {&one}, false));

    // The three frames go through the three disposal methods in turn. The two patches share one
    // index vector, and both lie inside the 8 x 6 screen: the last covers columns 4 to 6 and rows
    // 3 and 4.
    TFrameInfo first = Frame(0, 0, 8, 6, large, 4);
    first.iiDisposalMethod = TDisposalType::dtDoNothing;
    TFrameInfo second = Frame(2, 1, 3, 2, patch, 4);
    second.iiTransparent = true;
    second.iiTransparentColorIndex = 0;
    second.iiDisposalMethod = TDisposalType::dtToBackground;
    TFrameInfo third = Frame(4, 3, 3, 2, patch, 4);
    third.iiDisposalMethod = TDisposalType::dtToPrevious;
    third.iiInterlaced = true;
    seeds.Add("gif_import", "animated", GifFile(8, 6, 2, {&first, &second, &third}, true));
}

// A BMP of 24 bits bottom-up or 32 bits top-down, rows padded to four bytes.
std::string BmpFile(const TImg& image, int bits) {
    // Rounds the row up to a multiple of four by integer division. Five pixels take 15 bytes at 24
    // bits and become 16; at 32 bits the 20 bytes stay as they are.
    const std::uint32_t stride = (image.Width * (bits / 8) + 3) / 4 * 4;
    const std::uint32_t pixels = stride * image.Height;
    Bytes file;
    // The pixels start at 54, which is the 14 bytes of the file header and the 40 of the picture
    // header. For the 5 x 3 picture at 24 bits they take 16 * 3 = 48 bytes, so the size field says
    // 102.
    file.Raw("BM").U32(54 + pixels).U32(0).U32(54);
    file.U32(40).U32(image.Width).U32(bits == 32 ? -image.Height : image.Height).U16(1).U16(bits);
    file.U32(0).U32(pixels).U32(2835).U32(2835).U32(0).U32(0);
    for (std::int32_t row = 0; row < image.Height; ++row) {
        // The row order has to agree with the sign of the height in the header: negative for 32
        // bits, so the top row comes first; positive for 24 bits, so the bottom row comes first.
        const std::int32_t y = bits == 32 ? row : image.Height - 1 - row;
        std::string line;
        for (std::int32_t x = 0; x < image.Width; ++x) {
            const std::uint32_t p = image.Row(y)[x];
            // Takes the 0xAARRGGBB word apart from its low end, which gives the order blue, green,
            // red that the format wants. Alpha follows only in the 32-bit form.
            line += Byte(p & 0xFF) + Byte(p >> 8 & 0xFF) + Byte(p >> 16 & 0xFF);
            if (bits == 32) line += Byte(p >> 24);
        }
        // Fills the row with zeros up to the stride, so the data agrees with the size already
        // written to the header.
        line.resize(stride, '\0');
        file.Raw(line);
    }
    return file.text;
}

// An icon file of one image: the directory and its entry, then the image.
std::string IconFile(std::uint32_t width, std::uint32_t height, std::uint32_t bits, const std::string& image) {
    Bytes file;
    file.U16(0).U16(1).U16(1);
    // The size has one byte a side, and the mask turns 256 into 0, which is how the format writes
    // 256.
    file.U8(width & 0xFF).U8(height & 0xFF).U8(0).U8(0).U16(1).U16(bits);
    // 22 is where the image starts: 6 bytes of directory and 16 of this single entry. A second
    // entry would move it.
    file.U32(static_cast<std::uint32_t>(image.size())).U32(22);
    return file.Raw(image).text;
}

// ico_file: our own 256-colour icon data (as a board's header carries it), a PNG image and a
// 32-bit image with alpha, each in an icon file.
void IconSeeds(SeedFolder& seeds, const TImg& picture) {
    TImg icon(32, 32);
    icon.Fill(0xFF4080C0u);
    // One fully transparent pixel in an otherwise solid icon, so that the transparency part of the
    // encoded data is not uniform.
    icon.Row(0)[0] = 0;
    std::uint8_t encoded[kIcon256Bytes];
    if (icon.EncodeIcon256(encoded)) {
        Bytes header;
        // The height field says 64 for an icon 32 high, because an icon's bitmap counts the colour
        // rows and the mask rows together. EncodeIcon256 gives the data without this header, so it
        // is put in front here.
        header.U32(40).U32(32).U32(64).U16(1).U16(8).U32(0).U32(0).U32(0).U32(0).U32(256).U32(0);
        seeds.Add("ico_file", "ours-256.ico",
                  IconFile(32, 32, 8, header.text + std::string(reinterpret_cast<char*>(encoded), kIcon256Bytes)));
    }
    std::vector<std::uint8_t> png;
    // A PNG goes into the icon file whole, with no bitmap header of its own. If the encoding
    // fails, this seed is left out and the run goes on.
    if (EncodePng(picture, true, png))
        seeds.Add("ico_file", "png.ico",
                  IconFile(static_cast<std::uint32_t>(picture.Width), static_cast<std::uint32_t>(picture.Height), 32,
                           std::string(png.begin(), png.end())));
    Bytes argb;
    // Again the height is doubled: 4 for a picture of two rows. The four pixels below are
    // 0x80000000, 0x80102030, 0x80204060 and 0x80306090, all with alpha 0x80.
    argb.U32(40).U32(2).U32(4).U16(1).U16(32).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    for (int i = 0; i < 4; ++i) argb.U32(0x80000000u | static_cast<std::uint32_t>(i) * 0x102030u);
    // One 32-bit word per mask row, because two 1-bit pixels are padded to four bytes.
    for (int row = 0; row < 2; ++row) argb.U32(0x40000000u);
    seeds.Add("ico_file", "argb.ico", IconFile(2, 2, 32, argb.text));
}

void PictureSeeds(SeedFolder& seeds) {
    TPFile& scratch = *FileM->ScratchPFile();
    // The width of 5 is of use for the BMP seeds: at 24 bits a row is 15 bytes and needs a byte of
    // padding.
    TImg picture = Picture(5, 3);
    std::vector<std::uint8_t> encoded;
    // One buffer serves all three encoders; its bytes are copied into the seed before the next
    // call. An encoder that reports failure costs only its own seed.
    if (EncodePng(picture, true, encoded))
        seeds.Add("image_files", "alpha.png", std::string(encoded.begin(), encoded.end()));
    if (EncodePng(picture, false, encoded))
        seeds.Add("image_files", "opaque.png", std::string(encoded.begin(), encoded.end()));
    if (EncodeJpeg(picture, 90, encoded))
        seeds.Add("image_files", "photo.jpeg", std::string(encoded.begin(), encoded.end()));
    seeds.Add("image_files", "rgb.bmp", BmpFile(picture, 24));
    seeds.Add("image_files", "argb.bmp", BmpFile(picture, 32));
    IconSeeds(seeds, picture);

    // stored_image: the size bytes (as width - 1 and height - 1), then the stored picture.
    TImg plain(6, 4);
    plain.Fill(0xFF3366CC);
    TImg larger = Picture(12, 9);
    // The size bytes must describe the picture that follows: 11 and 8 for 12 x 9, and 5 and 3 for
    // the 6 x 4 one. A new picture size means changing both bytes.
    seeds.Add("stored_image", "gradient", Byte(11) + Byte(8) + StoredPicture(scratch, larger, 90));
    seeds.Add("stored_image", "lossless", Byte(11) + Byte(8) + StoredPicture(scratch, larger, 100));
    seeds.Add("stored_image", "one-colour", Byte(5) + Byte(3) + StoredPicture(scratch, plain, 80));

    // image_pages: the part's size bytes, then two page streams (stored, raw pixels).
    const std::string raw = Record(scratch, [&](TVFile& file) { larger.WritePixels(file, false); });
    const std::string stored90 = StoredPicture(scratch, larger, 90);
    seeds.Add("image_pages", "stored",
              Byte(11) + Byte(8) + fuzz::JoinTwo(stored90, StoredPicture(scratch, larger, 60)));
    // Puts a page of raw pixels before a stored one, so a single input takes the part through both
    // page forms.
    seeds.Add("image_pages", "raw", Byte(11) + Byte(8) + fuzz::JoinTwo(raw, stored90));

    // effect_record: the picture byte, then effect records with each effect switched on.
    for (int variant = 0; variant < 5; ++variant) {
        // Variants 0 to 3 switch on shadow, frame, shade and colour change one at a time; variant
        // 4 combines a coloured shadow, frame and transparency. The colour type and parameter are
        // filled in for all five, whether or not the change is on.
        TEffect effect;
        effect.Shadow = variant == 0 || variant == 4;
        effect.ShadowColorOn = variant == 4;
        effect.Frame = variant == 1 || variant == 4;
        effect.Shade = variant == 2;
        effect.ChangeColor = variant == 3;
        effect.ColorType = 1;
        effect.ColorParam1 = 0.5;
        effect.Trans = variant == 4;
        // The picture byte spreads over the range as 21, 61, 101, 141 and 181, all of which fit in
        // one byte.
        seeds.Add("effect_record", "effect-" + std::to_string(variant),
                  Byte(static_cast<std::uint8_t>(variant * 40 + 21)) +
                      Record(scratch, [&](TVFile& file) { effect.Write(file); }));
    }
}

// --- text files ------------------------------------------------------------------------------

void TextSeeds(SeedFolder& seeds, const std::string& folder) {
    platform::SettingsStore store(folder + "/settings.ini");
    store.SetValue("", "Version", "1");
    store.SetValue("Tallisk", "LastSaveFileName", "/home/teacher/授業/board.jpeg");
    // Section, key and value hold the characters that mean something in an INI file, together with
    // line feeds, a carriage return and a backslash. The stored file therefore shows how the store
    // writes them.
    store.SetValue("Odd [section]", "key=with;marks#", "line one\nline two\r\\end");
    if (!store.Save()) std::exit(1);
    seeds.Add("settings_ini", "store", ReadDiskFile(folder + "/settings.ini"));

    TShortcutInfo shortcut;
    shortcut.Target = "/opt/tallisk/tallisk";
    // The file name contains a blank and is quoted within the value, so the written line has
    // quotes inside an argument.
    shortcut.Arguments = "\"/home/teacher/my board.jpeg\" /H 2";
    shortcut.Description = "授業の板";
    shortcut.IconFile = "/opt/tallisk/board.png";
    shortcut.WorkingFolder = "/home/teacher";
    if (!WriteShortcut(shortcut, folder + "/board.desktop", false)) std::exit(1);
    seeds.Add("desktop_shortcut", "application", ReadDiskFile(folder + "/board.desktop"));

    // clipboard_marker: the program's word and a window number, and near misses.
    seeds.Add("clipboard_marker", "own", "TLSK41943047");
    seeds.Add("part_drag_offer", "offer", "94371842 0123456789abcdef0123456789abcdef");
    // Ends right after the blank, so the token is empty. The next seed has more digits than the 20
    // that the largest 64-bit number needs. Both are near misses of the form in the first offer.
    seeds.Add("part_drag_offer", "no-token", "94371842 ");
    seeds.Add("part_drag_offer", "huge-number", "99999999999999999999999 ab");
    seeds.Add("link_edit_text", "hand-back", "EditLink*Group/Sub*/tmp/tallisk/KXR1A2B.bhn");
    seeds.Add("link_edit_text", "no-file", "EditLink*Group/Sub");
    // The marker word is present but does not stand at the start, and it appears twice. The seed
    // before it lacks the second star and the file.
    seeds.Add("link_edit_text", "marker-late", "**EditLink*EditLink**");
    seeds.Add("clipboard_marker", "word-only", "TLSK");
    seeds.Add("clipboard_marker", "path", "TLSK../../tmp/x");

    // process_stat: this process's own status line, and a name with parentheses and blanks.
    seeds.Add("process_stat", "own", "4242 (tallisk) S 1 4242 4242 0 -1 4194560 120 0 0 0 1 2 0 0 20 0 1 0");
    // The name here is "a) (b c", so it ends at the last closing parenthesis and not at the first.
    // Read that way, the parent is 5 and the session 7; the 6 between them is the process group.
    seeds.Add("process_stat", "odd-name", "77 (a) (b c) R 5 6 7 0 -1");
    // command_line: a line, or after a zero byte the arguments one by one.
    seeds.Add("command_line", "quoted", "\"/opt/tallisk/tallisk\" \"lesson.jpeg\" /H 3 start.qzs");
    seeds.Add("command_line", "blank", "tallisk my board.qzb /S 2");
    seeds.Add("command_line", "new-board", "tallisk **** /EditLink");
    static constexpr char kArguments[] =
        "\0lesson.jpeg\0/W\0"
        "800\0*camera\0boards";
    // Built with an explicit length because the text is full of zero bytes; the minus one drops
    // the literal's own closing zero. Behind the leading zero are the arguments lesson.jpeg, /W,
    // 800, *camera and boards.
    seeds.Add("command_line", "arguments", std::string(kArguments, sizeof kArguments - 1));

    // instance_frames: the first byte cuts the stream into pieces of that many bytes (0: whole).
    seeds.Add("instance_frames", "stop", std::string(1, '\0') + platform::EncodeInstanceFrame(1799, ""));
    // Two frames back to back, delivered three bytes at a time, so the reader has to put headers
    // and text together from pieces and then find the second frame where the first one ends.
    seeds.Add("instance_frames", "two-in-pieces",
              std::string(1, '\3') + platform::EncodeInstanceFrame(1, "1") +
                  platform::EncodeInstanceFrame(1808, "板のテキスト"));
    seeds.Add("instance_frames", "cut-short", std::string(1, '\0') + platform::EncodeInstanceFrame(1808, "abc").substr(0, 9));
    // The explicit length of 8 keeps the zero bytes. As little-endian words the bytes are 65537
    // and 3, and nothing follows them.
    seeds.Add("instance_frames", "over-long", std::string(1, '\0') + std::string("\x01\x00\x01\x00\x03\x00\x00\x00", 8));

    const std::string japanese = "授業の板 ｱｲｳｴｵ ～＼ 半角";
    seeds.Add("codec", "utf8", japanese);
    // The same text as the seed before in the other encoding, so the codec target starts with a
    // valid input of each.
    seeds.Add("codec", "cp932", platform::Utf8ToCp932(japanese));
    // Camera defaults words (none stored, all bits) and settings texts of camera parts.
    seeds.Add("camera_settings", "factory", std::string(16, '\0') + "1,320x240,ReqSize=640,480,TrColor=33554431");
    seeds.Add("camera_settings", "stored", std::string("\x06\x0c\xd0\x81\x32\0\0\0\x02\0\x01\0\0\0\xff\x01", 16) +
                                             "0.5,160x120,ReqSize=0,-4,TrColor=0");
    // All bits set in the defaults, followed by a size of fourteen digits, which does not fit in
    // 32 bits, and a second field that is no number.
    seeds.Add("camera_settings", "odd", std::string(16, '\xff') + "ReqSize=99999999999999,x");
    seeds.Add("http_reply", "shift-jis",
              "<head><meta charset=Shift_JIS></head>\r\n" + platform::Utf8ToCp932(japanese) + "\r\nend");
    // Behind the charset name come two whole two-byte characters and a line that consists of a
    // lone lead byte, so the text stops in the middle of a character.
    seeds.Add("http_reply", "euc-jp", "<p>charset=EUC-JP</p>\n\xA4\xA2\xA4\xA4\n\xA4");
    seeds.Add("http_reply", "utf-8", "<head>charset=UTF-8</head>\n" + japanese + "\r\r\n");
}

// metafile: the small pictures of the metafile part tests.
void MetafileSeeds(SeedFolder& seeds) {
    using namespace test;
    const std::string brush = WmfRecord(0x02FC, {0, 0xFF, 0, 0});
    seeds.Add("metafile", "wmf",
              WmfFile(100, 50, 96, 4,
                      {WmfPalette({0x000001, 0x000002}), brush, WmfRecord(0x012D, {1}),
                       WmfRecord(0x041B, {40, 50, 10, 10}), WmfRecord(0x0324, {3, 0, 0, 20, 0, 10, 10}),
                       WmfRecord(0x0538, {2, 3, 3, 0, 0, 5, 0, 0, 5, 9, 9, 5, 9, 9, 5})}));
    seeds.Add("metafile", "emf",
              EmfFile(100, 50, 2,
                      {EmfRecord(17, {8}), EmfRecord(9, {200, 100}), EmfRecord(11, {100, 50}),
                       EmfRecord(39, {1, 0, 0x0000FF00, 0}), EmfRecord(37, {1}), EmfRecord(37, {0x80000008}),
                       EmfRecord(42, {20, 10, 80, 40}),
                       EmfRecord(86, {0, 0, 9, 9, 3, 0x00000000, 0x00090009, 0x00000009}),
                       EmfRecord(38, {2, 0, 3, 0, 0x000000FF}), EmfRecord(37, {2}), EmfRecord(27, {1, 1}),
                       EmfRecord(54, {90, 40})}));
    // Some records pack a point into one word, x in the low half and y in the high: 10 | 40 << 16
    // is (10, 40), as the shift binds tighter than the bar. Others here give x and y as separate
    // words.
    seeds.Add("metafile", "emf-curves",
              EmfFile(100, 50, 3,
                      {EmfRecord(38, {1, 0, 3, 0, 0x000000FF}), EmfRecord(37, {1}),
                       EmfRecord(85, {0, 0, 99, 49, 4, 10 | 40 << 16, 10 | 10 << 16, 90 | 10 << 16, 90 | 40 << 16}),
                       EmfRecord(27, {10, 40}), EmfRecord(5, {0, 0, 99, 49, 3, 10, 10, 90, 10, 90, 40}),
                       EmfRecord(89, {0, 0, 99, 49, 2, 5 | 5 << 16, 9 | 9 << 16}),
                       EmfRecord(44, {10, 10, 90, 40, 20, 20}), EmfRecord(57, {2}),
                       EmfRecord(45, {10, 5, 90, 45, 90, 25, 50, 5}), EmfRecord(46, {10, 5, 90, 45, 90, 25, 50, 5}),
                       EmfRecord(47, {10, 5, 90, 45, 90, 25, 50, 5}),
                       EmfRecord(55, {10, 5, 90, 45, 90, 25, 50, 5})}));
    // World transforms: floats 2.0 (0x40000000), 1.0 (0x3F800000), -1.0 (0xBF800000), 10.0 (0x41200000).
    seeds.Add("metafile", "emf-transform",
              EmfFile(100, 50, 2,
                      {EmfRecord(39, {1, 0, 0x0000FF00, 0}), EmfRecord(37, {1}),
                       EmfRecord(35, {0x40000000, 0, 0, 0x40000000, 0x41200000, 0}), EmfRecord(43, {0, 0, 20, 10}),
                       EmfRecord(36, {0, 0x3F800000, 0xBF800000, 0, 0x41200000, 0, 2}),
                       EmfRecord(42, {0, 0, 40, 10}), EmfRecord(36, {0, 0, 0, 0, 0, 0, 1})}));
    seeds.Add("metafile", "emf-path",
              EmfFile(100, 50, 3,
                      {EmfRecord(38, {1, 0, 3, 0, 0x000000FF}), EmfRecord(39, {2, 0, 0x0000FF00, 0}),
                       EmfRecord(37, {1}), EmfRecord(37, {2}), EmfRecord(59, {}), EmfRecord(27, {10, 5}),
                       EmfRecord(54, {90, 5}), EmfRecord(5, {0, 0, 99, 49, 3, 90, 20, 60, 45, 50, 45}),
                       EmfRecord(61, {}), EmfRecord(43, {20, 10, 40, 30}), EmfRecord(60, {}),
                       EmfRecord(63, {0, 0, 99, 49}), EmfRecord(59, {}), EmfRecord(54, {1, 1}),
                       EmfRecord(68, {}), EmfRecord(59, {}), EmfRecord(42, {0, 0, 9, 9}),
                       EmfRecord(64, {0, 0, 99, 49})}));
    seeds.Add("metafile", "emf-clip",
              EmfFile(100, 50, 2,
                      {EmfRecord(39, {1, 0, 0x0000FF00, 0}), EmfRecord(37, {1}), EmfRecord(33, {}),
                       EmfRecord(30, {20, 10, 60, 40}), EmfRecord(43, {0, 0, 100, 50}), EmfRecord(34, {-1}),
                       EmfRecord(59, {}), EmfRecord(27, {10, 5}), EmfRecord(54, {90, 5}), EmfRecord(54, {50, 45}),
                       EmfRecord(60, {}), EmfRecord(67, {1}), EmfRecord(42, {0, 0, 100, 50}),
                       EmfRecord(75, {0, 5}), EmfRecord(34, {7}), EmfRecord(43, {0, 0, 9, 9})}));
    // A font (index, height, width, two angles, weight, flags, face) and the words "Hi" at (5, 5).
    seeds.Add("metafile", "emf-text",
              EmfFile(100, 50, 2,
                      {EmfRecord(82, {1, -30, 0, 0, 0, 700, 0, 0, 'D' | 'e' << 16, 0}), EmfRecord(37, {1}),
                       EmfRecord(24, {0x000000FF}), EmfRecord(22, {6 | 24}),
                       EmfRecord(84, {0, 0, 99, 49, 1, 0, 0, 5, 5, 2, 76, 0, 0, 0, 0, 0, 0, 'H' | 'i' << 16}),
                       EmfRecord(84, {0, 0, 99, 49, 1, 0, 0, 5, 5, 1, 76, 0, 0, 0, 0, 0, 0, 0xDC00D800})}));
    // A 2 x 2 24-bit bitmap stretched onto (10, 10) 80 x 30, and a 1-bit one with its two colours.
    seeds.Add("metafile", "emf-bitmap",
              EmfFile(100, 50, 1,
                      {EmfRecord(81, {0, 0, 99, 49, 10, 10, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 80, 30,
                                      40, 2, 2, 1 | 24 << 16, 0, 0, 0, 0, 0, 0,
                                      0xFF0000FF, 0x0000FFFF, 0x00FF0000, 0x000000FF}),
                       EmfRecord(81, {0, 0, 99, 49, 0, 0, 0, 0, 2, 1, 80, 48, 128, 4, 0, 0x00CC0020, 100, 50,
                                      40, 2, -1, 1 | 1 << 16, 0, 0, 0, 0, 2, 0, 0x00FF0000, 0x0000FF00, 0x40})}));
    seeds.Add("metafile", "wmf-curves",
              WmfFile(100, 50, 96, 2,
                      {brush, WmfRecord(0x012D, {0}), WmfRecord(0x061C, {20, 20, 40, 90, 10, 10}),
                       WmfRecord(0x0817, {5, 50, 25, 90, 45, 90, 5, 10}),
                       WmfRecord(0x0830, {5, 50, 25, 90, 45, 90, 5, 10}),
                       WmfRecord(0x081A, {5, 50, 25, 90, 45, 90, 5, 10})}));
    // WMF text in a turned, underlined font, its 8-bit words, their spacing and the opaque box.
    seeds.Add("metafile", "wmf-text",
              WmfFile(100, 50, 96, 1,
                      {WmfFont(-20, 900, 700, true, true, "DejaVu Sans"), WmfRecord(0x012D, {0}),
                       WmfRecord(0x0209, {0x00FF, 0}), WmfRecord(0x0102, {2}), WmfRecord(0x0201, {0, 0x00FF}),
                       WmfRecord(0x012E, {24}), WmfRecord(0x0521, {2, 'H' | 'i' << 8, 25, 5}),
                       WmfRecord(0x0A32, {40, 50, 2, 6, 40, 10, 90, 45, 'H' | 'i' << 8, 12, 9})}));
    // The four WMF bitmap records, and the transfers of the brush and of black without one.
    const std::string dib = FourColourDib();
    // Lays out a bitmap record as a 32-bit operation, then 16-bit words, then the bitmap. One
    // bitmap record in the list below has only 16-bit words before its bitmap and so is built
    // directly with WmfRecordOf.
    const auto withDib = [&dib](std::int32_t function, std::int64_t operation,
                                std::initializer_list<std::int32_t> words) {
        return WmfRecordOf(function, Bytes32({operation}) + Bytes16(words) + dib);
    };
    seeds.Add("metafile", "wmf-bitmap",
              WmfFile(100, 50, 96, 2,
                      {withDib(0x0F43, 0x00CC0020, {0, 2, 2, 0, 0, 30, 80, 10, 10}),
                       withDib(0x0B41, 0x00CC0020, {2, 2, 0, 0, 30, 80, 10, 10}),
                       withDib(0x0940, 0x00CC0020, {0, 0, 2, 2, 1, 1}),
                       WmfRecordOf(0x0D33, Bytes16({0, 2, 0, 0, 0, 2, 2, 1, 1}) + dib), brush, WmfRecord(0x012D, {0}),
                       WmfRecord(0x0940, {0x0021, 0x00F0, 0, 0, 0, 2, 2, 1, 1}),
                       WmfRecord(0x0B41, {0x0042, 0, 0, 0, 0, 0, 0, 20, 30, 10, 10}),
                       WmfRecord(0x061D, {0x0021, 0x00F0, 20, 30, 10, 10}), WmfRecordOf(0x0142, Bytes16({5, 0}) + dib),
                       WmfRecord(0x012D, {1}), WmfRecord(0x041B, {50, 100, 0, 0})}));
    // WMF clips: rectangles kept and cut out, a region, a move, and SaveDC around a new window.
    seeds.Add("metafile", "wmf-clip",
              WmfFile(100, 50, 96, 3,
                      {brush, WmfRecord(0x012D, {0}), WmfRecord(0x001E, {}), WmfRecord(0x0416, {40, 60, 10, 20}),
                       WmfRecord(0x0415, {30, 50, 20, 30}), WmfRecord(0x020C, {25, 50}),
                       WmfRecord(0x0220, {2, 3}), WmfRecord(0x041B, {50, 100, 0, 0}), WmfRecord(0x0127, {0xFFFF}),
                       WmfRecord(0x06FF, {0, 6, 0, 0, 0, 2, 0, 20, 10, 60, 40, 2, 10, 20, 20, 60, 2, 4, 20, 40,
                                          20, 30, 40, 60, 4}),
                       WmfRecord(0x012C, {1}), WmfRecord(0x041B, {50, 100, 0, 0})}));
    // EMF transfers with and without a bitmap, 8-bit text in Shift-JIS, and the figures.
    const std::string alpha = Dib(2, 1, 32, 0, {}, std::string("\x00\x00\x80\x80\x00\x00\x00\x00", 8));
    seeds.Add("metafile", "emf-blt",
              EmfFile(100, 50, 3,
                      {EmfRecord(39, {1, 0, 0x0000FF00, 0}), EmfRecord(37, {1}), EmfBlt(76, 0x00F00021, 10, 10, 80, 30),
                       EmfBlt(76, 0x00000042, 10, 10, 80, 30), EmfBlt(76, 0x00FF0062, 10, 10, 80, 30),
                       EmfBlt(76, 0x00CC0020, 10, 10, 2, 2, dib), EmfBlt(77, 0x00CC0020, 10, 10, 80, 30, dib, 2, 2),
                       EmfBlt(114, 0x01C00000, 0, 0, 100, 50, alpha, 2, 1),
                       EmfRecordOf(80, Bytes32({0, 0, 99, 49, 1, 1, 0, 0, 2, 2, 76, 40, 116, 16, 0, 0, 2}) + dib)}));
    seeds.Add("metafile", "emf-figures",
              EmfFile(100, 50, 3,
                      {EmfFont(1, 0, 0, 0, 0, 0, ""), EmfRecord(37, {1}), EmfText(false, 5, 5, "\x93\xFA", 6, {0, 0, 50, 20}, {10, 10}),
                       EmfRecord(38, {2, 0, 3, 0, 0x000000FF}), EmfRecord(37, {2}),
                       EmfRecordOf(56, Bytes32({0, 0, 99, 49, 5, 10, 10, 90, 10, 90, 40, 10, 45, 50, 30}) +
                                           std::string("\x06\x02\x03\x06\x02", 5)),
                       EmfRecordOf(92, Bytes32({0, 0, 99, 49, 4}) + Bytes16({10, 45, 10, 30, 90, 30, 90, 45}) +
                                           std::string("\x06\x04\x04\x05", 4)),
                       EmfRecord(7, {0, 0, 99, 49, 2, 4, 2, 2, 10, 10, 90, 10, 10, 40, 90, 40}),
                       EmfRecord(90, {0, 0, 99, 49, 2, 4, 2, 2, 10 | 10 << 16, 90 | 10 << 16, 10 | 40 << 16, 90 | 40 << 16}),
                       EmfRecord(27, {10, 25}), EmfRecord(41, {50, 25, 20, 0, 0x43340000})}));
    // EMF clips in every region mode, from rectangles, a region, a moved clip and paths, and the
    // mapping SaveDC keeps.
    const std::string path = EmfRecord(59, {}) + EmfRecord(43, {20, 10, 60, 40}) + EmfRecord(60, {});
    // path is one string that holds three records, and it is listed again before each of the clips
    // made from a path, so each of them has a freshly built path to work on.
    seeds.Add("metafile", "emf-clip-modes",
              EmfFile(100, 50, 3,
                      {EmfRecord(39, {1, 0, 0x0000FF00, 0}), EmfRecord(37, {1}), EmfRecord(33, {}), EmfRecord(17, {2}),
                       EmfRecord(29, {20, 10, 60, 40}), EmfRecord(26, {5, 5}),
                       EmfRecord(75, {48, 2, 32, 1, 1, 16, 0, 0, 20, 10, 0, 0, 20, 10}), path, EmfRecord(67, {2}),
                       path, EmfRecord(67, {3}), path, EmfRecord(67, {4}), EmfRecord(43, {0, 0, 100, -50}),
                       EmfRecord(34, {-1}), EmfRecord(43, {0, 0, 100, 50})}));
    // Dashed pens of the styles and of their own lengths over an opaque background, every hatch and
    // a pattern brush.
    std::vector<std::string> styles = {EmfRecord(38, {1, 1, 3, 0, 0x000000FF}), EmfRecord(37, {1}),
                                       EmfRecord(25, {0x00FF0000}), EmfRecord(27, {0, 25}), EmfRecord(54, {100, 25}),
                                       EmfRecord(95, {2, 0, 0, 0, 0, 0x10007, 3, 0, 0x000000FF, 0, 2, 6, 4}),
                                       EmfRecord(37, {2}), EmfRecord(54, {0, 45})};
    // Each turn makes a brush with the next hatch, selects it and draws a stripe 15 wide. Hatch 0
    // covers x from 0 to 15 and hatch 5 from 75 to 90, inside the picture's width of 100. Records
    // act in sequence, so the three must stay in this order.
    for (std::int64_t hatch = 0; hatch <= 5; ++hatch) {
        styles.push_back(EmfRecord(39, {1, 2, 0x000000FF, hatch}));
        styles.push_back(EmfRecord(37, {1}));
        styles.push_back(EmfRecord(43, {hatch * 15, 0, hatch * 15 + 15, 50}));
    }
    styles.push_back(EmfRecordOf(94, Bytes32({1, 0, 32, 40, 72, 16}) + dib));
    styles.push_back(EmfRecord(37, {1}));
    styles.push_back(EmfRecord(43, {0, 0, 100, 50}));
    // The records were gathered in a vector because the hatches come from a loop; their order in
    // it is the order in the file.
    seeds.Add("metafile", "emf-styles", EmfFile(100, 50, 3, styles));
    // Gradients: a rectangle across, one down and a triangle (vertices x, y, 16-bit colours).
    std::string vertices;
    // Each vertex is two 32-bit coordinates and four 16-bit channels. An 8-bit channel is moved to
    // the high byte, so 0xFF becomes 0xFF00; the fourth channel stays 0.
    for (const auto& [x, y, rgb] : {std::tuple{0, 0, 0xFF0000u}, std::tuple{100, 50, 0x0000FFu}, std::tuple{0, 50, 0x00FF00u}})
        vertices += Bytes32({x, y}) + Bytes16({std::int32_t(rgb >> 16 & 0xFF) << 8, std::int32_t(rgb >> 8 & 0xFF) << 8,
                                               std::int32_t(rgb & 0xFF) << 8, 0});
    // The three records share the vertex list and differ in the mode and the indexes behind it:
    // the rectangles name two corners, once as 0, 1 and once as 1, 0, and the triangle names all
    // three.
    seeds.Add("metafile", "emf-gradients",
              EmfFile(100, 50, 1,
                      {EmfRecordOf(118, Bytes32({0, 0, 99, 49, 3, 1, 0}) + vertices + Bytes32({0, 1})),
                       EmfRecordOf(118, Bytes32({0, 0, 99, 49, 3, 1, 1}) + vertices + Bytes32({1, 0})),
                       EmfRecordOf(118, Bytes32({0, 0, 99, 49, 3, 1, 2}) + vertices + Bytes32({0, 1, 2}))}));
    // Compressed bitmaps: runs, pixels as they stand, a move and the ends of rows and picture.
    seeds.Add("metafile", "emf-rle",
              EmfFile(100, 50, 1,
                      {EmfStretchDib(0, 0, 100, 25, Dib(4, 2, 8, 1, {0xFF0000, 0x00FF00, 0x0000FF},
                                                        std::string("\x02\x02\x00\x02\x02\x00\x00\x00"
                                                                    "\x00\x04\x00\x01\x00\x01\x00\x00\x00\x01",
                                                                    18))),
                       EmfStretchDib(0, 25, 100, 25, Dib(4, 2, 4, 2, {0xFF0000, 0x00FF00, 0x0000FF},
                                                         std::string("\x04\x01\x00\x00\x00\x04\x22\x22\x00\x01", 10)))}));
}

// A recording with every statement form, its value blobs in "!1", and the text it writes (the
// variable statements name a variable the fuzz target's board has).
void RecordingSeeds(SeedFolder& seeds) {
    // Has to come before the recording part is made: RecorderOf's result is dereferenced below
    // without a test, and a part of an unregistered kind would have no recorder.
    RegisterRecordingKind();
    TObj board(nullptr, "R", KindControl, 0);
    // The statements below name a part "a", so it has to exist when they are compiled.
    new TObj(&board, "a", KindControl, 0);
    auto* part = new TObj(&board, "rec", KindRecording, 0);
    TRecObjData& recorder = *RecorderOf(*part);
    // Both are 3 x 3 pixels, row by row. The second array has a 1 exactly where the first is not
    // 0: the last two pixels of the top row and the first of the bottom row.
    const std::vector<std::uint8_t> layer{0, 3, 4, 0, 0, 0, 5, 0, 0};
    const std::vector<std::uint8_t> written{0, 1, 1, 0, 0, 0, 1, 0, 0};
    recorder.blobs.push_back(std::make_unique<TRecArrayData>());
    recorder.blobs[0]->CaptureLayerChange(&recorder, 3, 3, 0, 0, 3, 3, layer.data(), written.data(), nullptr,
                                          false);
    recorder.blobs.push_back(std::make_unique<TRecArrayData>());
    // The second blob in the list is the one the text calls D1; the layer change above is D0. Both
    // have to be in place before the text is compiled, and reordering them would change what the
    // text refers to.
    recorder.blobs[1]->SetStrings(2, {"x", "y"});
    const std::string source =
        "#300;a/@x=-3;#5;a/@y=70000.25;a/v#=1,2;a/v=\"t\\t\";@m=-10,20;+zoom=0,0.25,0.5,1;+qz=D0;"
        "a/@t=D1;a/@a=1,2,3,4,5;#-7;";
    // Adds the text as typed. The "all-statements" seed further down is the same recording after
    // it was compiled and written back in the recorder's own spelling.
    seeds.Add("record_text", "source", source);
    recorder.recordText = source;
    recorder.CompileRecordText();
    recorder.ComputeDrawingBounds();
    // A fixed start time in place of the clock, set before the text is written, so repeated runs
    // give the same bytes.
    recorder.startTime = TExportTime{2017, 3, 1, 9, 5, 7};
    recorder.WriteRecordText();
    seeds.Add("record_text", "all-statements", recorder.recordText);
    // Statements meant to fail, each in a different way, among them a part that does not exist, a
    // variable without a value and a blob number far beyond those in the list.
    seeds.Add("record_text", "errors", "zz/@x=1; +zoom=0.1,0.2; +foo; #x; a/b; @x=D9;");
    {
        // The inner scope closes the stream before Save runs and before VirtualFile opens the same
        // stream to read it. The blobs are written in list order, so their places match the
        // numbers used in the text.
        TVFile blobs(board.PFile.get(), part->GetStreamName("!1"));
        blobs.Clear();
        for (const auto& blob : recorder.blobs) blob->WriteToStream(blobs);
    }
    // Save has to come before the seed below, which reads the recorder from "!0".
    recorder.Save();
    seeds.Add("record_streams", "recording",
              fuzz::JoinTwo(VirtualFile(*board.PFile, part->GetStreamName("!0")),
                            VirtualFile(*board.PFile, part->GetStreamName("!1"))));
    TMemoryStream block;
    recorder.blobs[1]->WriteNetBlock(block);
    // Drops the four bytes that WriteNetBlock puts first, because the targets hand their stream to
    // ReadNetBlock without them. Here the block is the second stream; net_line takes it as the
    // first and the line as the second.
    seeds.Add("record_streams", "net-block", fuzz::JoinTwo("", std::string(block.View().substr(4))));
    // With an empty first stream the target decodes the line without a received block, so the
    // values have to stand in the line itself.
    seeds.Add("net_line", "move", fuzz::JoinTwo("", "a/@x1=12.5;"));
    seeds.Add("net_line", "variable", fuzz::JoinTwo("", "a/v#=\"t\";"));
    seeds.Add("net_line", "numbers", fuzz::JoinTwo("", "a/b/@m=-1,2,3;"));
    seeds.Add("net_line", "blob",
              fuzz::JoinTwo(std::string(block.View().substr(4)), "a/@RecChangeObjName=D0;"));
    seeds.Add("net_line", "errors", fuzz::JoinTwo("", "zz/@x=1; a/@x=-\"s\"; a/@x=D1; a/@x 1;"));
    {
        // A peer's settings of part "a", as its hub sends them.
        TObj shared(nullptr, "R", KindControl, 0);
        // Carries the same name as the part on the target's board, so that the settings find a
        // part to apply to.
        TObj* a = new TObj(&shared, "a", KindControl, 0);
        a->Settings.SetAnimMinWait(125);
        TRecArrayData settings;
        TRecObjData::SnapshotSettings(settings, *a);
        TMemoryStream settingsBlock;
        settings.WriteNetBlock(settingsBlock);
        seeds.Add("net_line", "settings",
                  fuzz::JoinTwo(std::string(settingsBlock.View().substr(4)), "a/@RecChangeObjInfo=D0;"));
    }
    // These seeds come ready-made from the two net headers, selector bytes included, and are
    // passed on unchanged.
    for (const auto& [name, bytes] : fuzz::NetMessageSeeds()) seeds.Add("net_message", name, bytes);
    for (const auto& [name, bytes] : fuzz::NetApplySeeds()) seeds.Add("net_apply", name, bytes);
}

// Settings files as the engine saves them, and with an older writer's UTF-16 header.
void SettingsFileSeeds(SeedFolder& seeds, const std::string& folder) {
    TQzExeDM engine;
    engine.ResetSettings(false, 0);
    engine.Settings.BoardSizeW = 800;
    engine.Settings.BoardSizeH = 600;
    const std::string path = folder + "/standard.qzs";
    // A failed save leaves out both seeds and does not end the run here; main looks for message
    // boxes at the end and turns them into a failing status.
    if (!SaveSettingsFile(engine, path, false)) return;
    const std::string saved = ReadDiskFile(path);
    seeds.Add("settings_file", "utf8-header", saved);
    const std::string header = "QzConfigData 1.0";
    std::string wide;
    // Widens each character by adding a zero byte, which is UTF-16 little-endian as long as the
    // header stays plain ASCII. The 16 characters become 32 bytes.
    for (const char c : header) wide += std::string{c, '\0'};
    // The length counts bytes and has bit 30 set to mark the wide form: 0x40000000 | 32 =
    // 0x40000020, written low byte first as 20 00 00 40.
    const std::uint32_t length = 0x40000000u | static_cast<std::uint32_t>(wide.size());
    std::string word(4, '\0');
    for (int i = 0; i < 4; ++i) word[static_cast<std::size_t>(i)] = static_cast<char>(length >> (8 * i));
    // Skips the old length word and the 16 header characters, 20 bytes in all, and keeps the rest
    // of the saved file as it is.
    seeds.Add("settings_file", "utf16-header", word + wide + saved.substr(4 + header.size()));
}

// A server's whole board, then the picture behind its page in two bands: the road of a client
// that asks for the picture once it has its board.
void NetBoardSeeds(SeedFolder& seeds) {
    TPFile& scratch = *FileM->ScratchPFile();
    TObj board(nullptr, "R", KindControl, 0);
    // The board gets a container of its own that points back to it, with the same size and page
    // set-up as the board that net_apply builds for its inputs.
    board.PFile = FileM->NewPFile("");
    board.PFile->Owner = &board;
    board.Width = 400;
    board.Height = 300;
    board.InsertPage(1, "", board.NewPageId());
    new TObj(&board, "a", KindControl, 0);
    board.AssignPageIdsDeep();
    const std::string tree = Record(scratch, [&](TVFile& file) {
        file.WriteInt(board.AssignSerialIds(0));
        board.WriteForTransfer(file);
    });
    // Read after the ids are assigned, because the band texts carry this id and it must be the one
    // in the tree that was just written.
    const std::int32_t page = board.GetPageId(board.CurPage);
    const auto band = [&](std::int32_t flags, std::int32_t top, std::int32_t bottom) {
        // Holds only the rows from top to bottom, while the text still gives the full 64 x 48. The
        // two bands are 6 and 42 rows high and together make up the 48.
        TImg cut = Picture(64, bottom - top);
        return MakeStoredData(64, 48, MakeBackImageText({page, flags, 64, 48, 0, top, 64, bottom}),
                              StoredPicture(scratch, cut, 100));
    };
    // An odd first byte makes the target a client. The board message has to come before the bands:
    // the client asks for the picture once it has a board, and that request is made before each
    // message is read.
    std::string seed(1, '\1');
    // The last band stretched (flags 1 | 2).
    for (const auto& m : {MakeWholeBoard(2, tree), band(0, 0, 6), band(3, 6, 48)}) seed.append(m.begin(), m.end());
    seeds.Add("net_apply", "server-back-image", seed);
}

}  // namespace
}  // namespace tallisk

int main(int argc, char** argv) {
    using namespace tallisk;
    // Status 2 is kept for a wrong call; a writer that fails gives 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <folder>\n");
        return 2;
    }
    SeedFolder seeds(argv[1]);
    // Sets up the block cache behind FileM and collects message boxes, so it has to exist before
    // the first board. Declared ahead of the boards, it is also destroyed after them.
    fuzz::FuzzBlockCache files{"seeds"};
    // A kind must be registered before a part of that kind is made. MakeBoard needs image and
    // text; the recording kind is registered in RecordingSeeds and the drawn kinds further down.
    RegisterImageKind();
    RegisterTextKind();
    TProgF prog;
    {
        // The scope ends the board's life, and with it its container, before the other makers use
        // the cache.
        std::unique_ptr<TObj> board = MakeBoard(prog);
        BoardSeeds(seeds, *board, files.folder);
    }
    NetBoardSeeds(seeds);
    ExpressionSeeds(seeds, prog);
    GifSeeds(seeds);
    PictureSeeds(seeds);
    TextSeeds(seeds, files.folder);
    MetafileSeeds(seeds);
    RecordingSeeds(seeds);
    SettingsFileSeeds(seeds, files.folder);
    // The seed headers take any callable with these three arguments, so they need not know
    // SeedFolder; their seeds are counted like the rest.
    const auto add = [&](const std::string& target, const std::string& name, const std::string& bytes) {
        seeds.Add(target, name, bytes);
    };
    fuzz::AddTableSeeds(add);
    RegisterDrawnKinds();
    {
        // Made after the drawn kinds are registered, because AddDrawnSeeds casts each new part's
        // data to its kind and silently leaves out the seeds of a kind it does not find.
        TObj drawnRoot(nullptr, "R", KindControl, 0);
        fuzz::AddDrawnSeeds(add, drawnRoot);
    }
    fuzz::AddMediaSeeds(add);
    fuzz::AddCameraSeeds(add);
    fuzz::AddReaderSeeds(add, files.folder);
    // A writer that failed said so in a message box.
    if (!files.ui.boxes.Texts().empty()) {
        // The boxes are printed and the status is 1, but the seeds already written stay in the
        // folder.
        for (const std::string& box : files.ui.boxes.Texts())
            std::fprintf(stderr, "make_seeds: box: %s\n", box.c_str());
        return 1;
    }
    std::printf("%d seeds in %s\n", seeds.Count(), argv[1]);
    return 0;
}
