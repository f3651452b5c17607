#pragma once
// Automation commands of the 3D and AR side: "camera X Y Z YAW PITCH" and
// "touch down|move|up ID X Y".
namespace platform::automation {
class Automation;
}

namespace shop {

void addSpatialCommands(platform::automation::Automation& automation);

}  // namespace shop
