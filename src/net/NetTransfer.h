#pragma once
// Board content to and from messages: the whole board for a joining peer and its rebuild on the
// client, the stream requests and their answers, stored data and part updates written into the
// board, received change events applied through the receive recorder, and pages pushed between
// machines.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tallisk {

class TNetF;
class TVFile;
class TNetClientData;
class TObj;
class TRecObjData;
class TRecArrayData;

struct TPlacement;

// Clears the 16-bit target page of every placement in the part tree, remembering the values
// that were not 0; the restore puts them back.
void SwapPlacementField(TObj& part, std::vector<std::pair<TPlacement*, std::int16_t>>& saved);
void RestorePlacementField(const std::vector<std::pair<TPlacement*, std::int16_t>>& saved);

// The whole content of a stream.
std::string StreamBytes(TVFile& stream);

class TNetTransfer {
public:
    explicit TNetTransfer(TNetF& net) : net_(net) {}

    // Server: the whole board for a peer that proved the code, with its machine number.
    void SendWholeBoard(TNetClientData& peer);
    // Client: replaces the board's contents with the received tree and asks for its streams.
    void ApplyWholeBoard(const std::uint8_t* message, std::int32_t length);
    // The stream names a client asks for after a whole board, in the order it wants them.
    static std::vector<std::string> RequestList(TObj& board);

    void ServeStreamRequest(const std::string& name, TNetClientData& peer);
    void HandlePeerTextRequest(TNetClientData& peer, const std::string& line);
    // `fromServer`: a client writes only the streams it awaits; from a peer only the update blocks
    // of existing parts are taken.
    void ApplyStoredData(const std::vector<std::uint8_t>& message, bool fromServer);
    void ReloadParts();
    void ApplyReceivedEvents();

    // 'R': the shown page as a board of its own, answered with 'P'.
    void SendShownPage(TNetClientData& peer);
    // The shown page as a whole board container; empty without one.
    std::vector<std::uint8_t> ShownPageBytes();
    // The whole board with the drawing tools' settings, as a board container.
    std::vector<std::uint8_t> BoardBytes();
    // 'P' and 'S': pages after the current page, or the whole board replaced.
    void ApplyPushedBoard(const std::uint8_t* data, std::int64_t length, bool replace);

private:
    TObj* Board() const;
    void ApplyDrawing(TRecObjData& recorder, TObj& board, std::unique_ptr<TRecArrayData> holder);
    void ApplyZoom(TRecObjData& recorder, const std::string& numbers);
    TNetF& net_;
};

}  // namespace tallisk
