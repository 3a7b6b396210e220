#pragma once
// A record part's script "Out=0;" and its two connectors: an input on the left edge and an output
// on the right, bound to "Out".  New record parts get them, and so do the segments of a board
// recording when the end asks for connectors.
namespace tallisk {

class TObj;

void AddRecordingConnectors(TObj& part);

}  // namespace tallisk
