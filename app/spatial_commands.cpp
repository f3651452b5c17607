/*
 * Adds two commands to the automation channel: one places the tracked camera, the other is the
 * input module's touch command. The camera handler checks its arguments and the scene before it
 * moves anything, and answers in JSON with ok and either an error or a result.
 */
#include "app/spatial_commands.h"

#include <sstream>

#include "platform/ar/tracking/tracking_session.h"
#include "platform/automation/automation.h"
#include "platform/input/touches.h"
#include "platform/loop/app_context.h"
#include "platform/scene/scene.h"

namespace shop {

namespace {

nlohmann::json cameraCommand(platform::AppContext& app, const std::string& args) {
    std::istringstream in(args);
    float x, y, z, yaw, pitch;
    std::string extra;
    // Reading one more word must fail, so a sixth argument is refused rather than ignored.
    if (!(in >> x >> y >> z >> yaw >> pitch) || (in >> extra))
        return {{"ok", false}, {"error", "camera needs X Y Z YAW PITCH (metres, degrees)"}};
    auto* tracking = app.scene() ? app.scene()->find<platform::ar::TrackingSession>() : nullptr;
    if (!tracking) return {{"ok", false}, {"error", "no AR tracking in this scene"}};
    tracking->setPose({x, y, z}, yaw, pitch);
    int detected = 0;
    // Counted after the pose is set, and only planes marked as detected, not all that the session
    // lists.
    for (auto& p : tracking->planes()) detected += p.detected ? 1 : 0;
    return {{"ok", true}, {"planes", detected}};
}

}  // namespace

void addSpatialCommands(platform::automation::Automation& automation) {
    automation.addCommand("camera", cameraCommand);
    automation.addCommand("touch", platform::input::touchCommand);
}

}  // namespace shop
