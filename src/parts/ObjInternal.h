#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace tallisk {

class TObj;
class TPFile;
class TConnector;
class TImg;

// Helpers shared by the units of the part tree; not for other folders.
namespace parts_internal {

// A new container made through the block cache; null while there is no block cache.
std::unique_ptr<TPFile> NewContainer(const std::string& path);
// A page argument with bit 15 set means the parent's current page.
std::int32_t ResolveParentPage(const TObj& parent, std::int32_t page);
// Index of the name entry of the part's own variable `name` (ASCII case ignored); -1 when none.
std::int32_t FindOwnVariable(const TObj& part, const std::string& name);
// A connector's board position from a placement's values (x, y, scales and angle).
void PlaceConnector(TConnector& connector, double x, double y, double sx, double sy, double angle);
// Adds `to` to the connector's links unless it is there.
void AddLink(TConnector& connector, TConnector* to);
// Lets the containers ask the part tree for paths, page counts and kind-data hooks.
void InstallPartTreeForContainers();
// The shortest general number text of up to 15 significant digits ("0.5", "3").
std::string GeneralNumberText(double value);

// The 64 x 64 pictures of the page controls: the button face, the play and pause symbols and
// the slider's handle.
TImg MakeButtonFace();
TImg MakePlaySymbol();
TImg MakePauseSymbol();
TImg MakeSliderHandle();

}  // namespace parts_internal
}  // namespace tallisk
