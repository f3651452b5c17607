#pragma once
// The players as scene files place them: "video": {clip | clipSetting, length,
// playOnAwake, loop} and "audio": {}. Registered with the app's other component kinds.
namespace platform {

class BehaviourRegistry;

void registerPlayers(BehaviourRegistry& registry);

}  // namespace platform
