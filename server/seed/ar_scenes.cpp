// The AR scenes the demo bundles open over the 3D view of the room, with their Persian
// right-to-left interface. Both name only files their own bundle carries.
#include "seed/ar_content.h"

#include <nlohmann/json.hpp>

namespace shop::seed {

namespace {

// Replaces every occurrence in place. `what` must not be empty, since an empty string is found at
// every position and the loop would not end; the callers here pass fixed markers.
void replaceAll(std::string& s, const std::string& what, const std::string& with) {
    // The search goes on behind the inserted text, so a replacement that contains the marker
    // itself is not expanded again. With "a@X@b", "@X@" and "12", the match at 1 gives "a12b" and
    // the next search starts at 3.
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

// Gives a complete JSON string literal, with the surrounding quotes and with quotes, backslashes
// and control characters escaped: Kit "A" becomes "Kit \"A\"". Markers filled through it therefore
// stand without quotes in the templates. Persian text stays as UTF-8, and dump() throws when the
// text is not valid UTF-8.
std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

// The interface over the view. Top bar: back on the right, the title, settings on the
// left. The coaching hint shows while no surface is found yet. The size label holds the
// percentage and, beside it, the true size. The settings panel holds the texture buttons,
// the size reset, a new scan and the other placement style; the capture button sits at
// the bottom; the help overlay and its hint show on a first visit.
constexpr const char* kInterface = R"SCENE(
    { "name": "canvas", "rect": {"anchor": "stretch", "size": [0, 0]},
      "behaviours": [
        {"class": "regienFoundation", "fields": {"help": "canvas/help", "help1": "canvas/help1",
          "back": "canvas/bar/back", "setting": "canvas/bar/settings"}},
        {"class": "onOrOffSetting", "fields": {"settingArCore": "canvas/settingspanel"}},
        {"class": "reScanARCore"}
      ],
      "children": [
        { "name": "bar", "rect": {"anchor": "topStretch", "size": [0, 200]},
          "image": {"color": [20, 24, 32, 170]},
          "children": [
            { "name": "title", "rect": {"anchor": "center", "size": [440, 140]},
              "text": {"text": @TITLE@, "size": 46, "bold": true, "color": [255, 255, 255, 255], "align": "center"} },
            { "name": "back", "rect": {"anchor": "right", "pos": [-40, 0], "size": [260, 140]},
              "image": {"color": [255, 255, 255, 40], "radius": 30},
              "button": {"onClick": "regienFoundation.backToScene"},
              "children": [{ "name": "label", "rect": {"anchor": "stretch", "size": [0, 0]},
                "text": {"text": "بازگشت", "size": 54, "color": [255, 255, 255, 255], "align": "center"} }] },
            { "name": "settings", "rect": {"anchor": "left", "pos": [40, 0], "size": [260, 140]},
              "image": {"color": [255, 255, 255, 40], "radius": 30},
              "button": {"onClick": "onOrOffSetting.settingArCoreBtn"},
              "children": [{ "name": "label", "rect": {"anchor": "stretch", "size": [0, 0]},
                "text": {"text": "تنظیمات", "size": 54, "color": [255, 255, 255, 255], "align": "center"} }] }
          ] },
        { "name": "coaching", "active": false, "rect": {"anchor": "top", "pos": [0, 300], "size": [1200, 180]},
          "image": {"color": [0, 0, 0, 150], "radius": 90},
          "children": [{ "name": "text", "rect": {"anchor": "stretch", "size": [-80, 0]},
            "text": {"text": "گوشی را آرام به اطراف بچرخانید تا سطحی صاف پیدا شود", "size": 46, "color": [255, 255, 255, 255], "align": "center"} }] },
        { "name": "percentage", "active": false, "rect": {"anchor": "top", "pos": [0, 260], "size": [900, 140]},
          "image": {"color": [255, 255, 255, 220], "radius": 70},
          "children": [
            { "name": "text", "rect": {"anchorMin": [0.62, 0], "anchorMax": [1, 1], "size": [0, 0]},
              "text": {"text": "", "size": 64, "color": [30, 30, 30, 255], "align": "center", "bold": true} },
            { "name": "size", "rect": {"anchorMin": [0, 0], "anchorMax": [0.62, 1], "size": [0, 0]},
              "text": {"text": "", "size": 46, "color": [80, 80, 80, 255], "align": "center"} }
          ] },
        { "name": "settingspanel", "active": false, "rect": {"anchor": "bottomStretch", "pos": [0, -400], "size": [-120, 630]},
          "image": {"color": [255, 255, 255, 235], "radius": 40},
          "children": [
            { "name": "themed", "rect": {"anchor": "topRight", "pos": [-30, 30], "size": [435, 170]},
              "image": {"color": [251, 102, 0, 255], "radius": 30},
              "button": {"onClick": ["material.mat", "color.change"]},
              "children": [{ "name": "label", "rect": {"anchor": "stretch", "size": [0, 0]},
                "text": {"text": "بافت رنگی", "size": 50, "color": [255, 255, 255, 255], "align": "center"} }] },
            { "name": "plain", "rect": {"anchor": "topLeft", "pos": [30, 30], "size": [435, 170]},
              "image": {"color": [140, 96, 60, 255], "radius": 30},
              "button": {"onClick": ["material.matnormal", "color.change"]},
              "children": [{ "name": "label", "rect": {"anchor": "stretch", "size": [0, 0]},
                "text": {"text": "بافت چوبی", "size": 50, "color": [255, 255, 255, 255], "align": "center"} }] },
            { "name": "reset", "rect": {"anchor": "right", "pos": [-30, 0], "size": [435, 170]},
              "image": {"color": [60, 60, 70, 255], "radius": 30},
              "button": {"onClick": "size.rescale"},
              "children": [{ "name": "label", "rect": {"anchor": "stretch", "size": [0, 0]},
                "text": {"text": "اندازهٔ اصلی", "size": 50, "color": [255, 255, 255, 255], "align": "center"} }] },
            { "name": "rescan", "rect": {"anchor": "left", "pos": [30, 0], "size": [435, 170]},
              "image": {"color": [60, 60, 70, 255], "radius": 30},
              "button": {"onClick": "regienFoundation.loadscene"},
              "children": [{ "name": "label", "rect": {"anchor": "stretch", "size": [0, 0]},
                "text": {"text": "جست‌وجوی دوباره", "size": 50, "color": [255, 255, 255, 255], "align": "center"} }] },
            { "name": "style", "rect": {"anchor": "bottomStretch", "pos": [0, -30], "size": [-60, 170]},
              "image": {"color": [244, 244, 247, 255], "radius": 30},
              "button": {"onClick": "reScanARCore.loadscene(@OTHER_SCENE@)"},
              "children": [{ "name": "label", "rect": {"anchor": "stretch", "size": [-60, 0]},
                "text": {"text": @OTHER_STYLE@, "size": 50, "color": [45, 45, 45, 255], "align": "center"} }] }
          ] },
        { "name": "capture", "rect": {"anchor": "bottom", "pos": [0, -100], "size": [240, 240]},
          "image": {"color": [255, 255, 255, 230], "radius": 120},
          "button": {"onClick": "ScreenshotTaker.CaptureScreenshot"},
          "children": [{ "name": "label", "rect": {"anchor": "stretch", "size": [0, 0]},
            "text": {"text": "عکس", "size": 54, "color": [30, 30, 30, 255], "align": "center"} }] },
        { "name": "help1", "active": false, "rect": {"anchor": "bottomStretch", "pos": [0, -380], "size": [-120, 170]},
          "image": {"color": [0, 0, 0, 150], "radius": 40},
          "children": [{ "name": "text", "rect": {"anchor": "stretch", "size": [-60, 0]},
            "text": {"text": "برای شروع، گوشی را رو به زمین یا میز بگیرید", "size": 44, "color": [255, 255, 255, 255], "align": "center"} }] },
        { "name": "help", "active": false, "rect": {"anchor": "stretch", "size": [0, 0]},
          "image": {"color": [0, 0, 0, 170]},
          "button": {},
          "children": [
            { "name": "card", "rect": {"anchor": "center", "size": [960, @CARD_HEIGHT@]},
              "image": {"color": [255, 255, 255, 255], "radius": 48},
              "vlayout": {"spacing": 30, "padding": [60, 60, 60, 60], "controlWidth": true},
              "children": [
                { "name": "title", "rect": {"size": [840, 110]},
                  "text": {"text": "راهنمای نمای سه‌بعدی", "size": 60, "bold": true, "color": [251, 102, 0, 255], "align": "start"} },
                { "name": "step1", "rect": {"size": [840, 150]},
                  "text": {"text": "۱. گوشی را آرام به اطراف بچرخانید تا سطحی صاف پیدا شود.", "size": 44, "color": [60, 60, 60, 255], "align": "start"} },
                { "name": "step2", "rect": {"size": [840, 150]},
                  "text": {"text": "@STEP2@", "size": 44, "color": [60, 60, 60, 255], "align": "start"} },
                { "name": "step3", "rect": {"size": [840, 150]},
                  "text": {"text": "۳. با یک انگشت جابه‌جا کنید، با دو انگشت بچرخانید و کوچک یا بزرگ کنید.", "size": 44, "color": [60, 60, 60, 255], "align": "start"} }@STEP4@,
                { "name": "ok", "rect": {"size": [840, 150]},
                  "image": {"color": [251, 102, 0, 255], "radius": 75}, "button": {"onClick": "regienFoundation.loadscene"},
                  "children": [{ "name": "label", "rect": {"anchor": "stretch", "size": [0, 0]},
                    "text": {"text": "متوجه شدم", "size": 50, "bold": true, "color": [255, 255, 255, 255], "align": "center"} }] }
              ] }
          ] },
        { "name": "flash", "active": false, "rect": {"anchor": "stretch", "size": [0, 0]},
          "image": {"color": [255, 255, 255, 255]} }
      ] }
)SCENE";

// The model as both styles hold it: hidden until placed. The size component measures a
// unit box in the model's space, so the label reads 100 % at the kit's own size (as after
// its reset); the box only measures and stays out of the touch spots' ray casts.
constexpr const char* kModelNode = R"SCENE(
        { "name": "model", "active": false, "transform3d": {"position": [0, 0, 0]},
          "collider": {"box": [1, 1, 1], "center": [0, 0.5, 0], "enabled": false},
          "behaviours": [
            {"class": "size", "fields": {"settingobj": "canvas/settingspanel", "FBX": "world/model",
              "persentageobject": "canvas/percentage", "persentageobjecttxt": "canvas/percentage/text",
              "sizetxt": "canvas/percentage/size"}}
          ]@SPOTS@ }
)SCENE";

// Touch spots above the kit, turning and moving with it: the sound spot (its two
// faces) on one side, the shop's web page on the other.
constexpr const char* kSpots = R"SCENE(,
          "children": [
            { "name": "Sphere", "transform3d": {"position": [0.11, 0.36, 0]},
              "collider": {"sphere": 0.04, "center": [0, 0.025, 0]} },
            { "name": "Sphereoff", "active": false, "transform3d": {"position": [0.11, 0.36, 0]},
              "collider": {"sphere": 0.04, "center": [0, 0.025, 0]} },
            { "name": "web", "transform3d": {"position": [-0.11, 0.36, 0]},
              "collider": {"sphere": 0.04, "center": [0, 0.025, 0]} }
          ])SCENE";

// Starts with a comma and ends without one, because @STEP4@ stands right behind the third step's
// closing brace and is itself followed by a comma. Put in or left empty, the list of the help card
// stays valid JSON. The text tells which cube plays the narration and which opens the web page, so
// it has to change along with the spots.
constexpr const char* kSpotsStep = R"SCENE(,
                { "name": "step4", "rect": {"size": [840, 150]},
                  "text": {"text": "۴. مکعب نارنجی روایت بنا را پخش می‌کند و مکعب آبی تارنمای فروشگاه را باز می‌کند.", "size": 44, "color": [60, 60, 60, 255], "align": "start"} })SCENE";

// What both styles do: coach the customer to a surface, then handle the placed kit: one
// finger drags it along its surface, two twist and pinch it (held at its own size near
// 100 %), the texture buttons re-texture it under a flash. The kit comes from the bundle.
constexpr const char* kHandling = R"SCENE(        {"class": "BundleModel", "fields": {"target": "world/model", "asset": "@KIT@"}},
        {"class": "ARCoaching", "fields": {"model": "world/model", "hint": "canvas/coaching", "reticle": @RETICLE@}},
        {"class": "transformmodel", "fields": {"FBX": "world/model"}},
        {"class": "PinchScale", "fields": {"target": "world/model", "minScale": 0.5, "maxScale": 4, "snapAt": 1}},
        {"class": "material", "fields": {"FBX": "world/model"}},
        {"class": "color", "fields": {"im": "canvas/flash", "Image": "canvas/flash"}},)SCENE";

// The tap style. Behaviours find nodes by path, such as "world/model/Sphere", so a renamed node
// needs every path to it changed as well. The paths to the three spots exist only when @SPOTS@ is
// filled, which is why this template must go through fill with `spots` true. The block put in for
// @HANDLING@ ends with a comma, so at least one behaviour has to follow it; @MODEL@ and
// @INTERFACE@ bring no comma, and the template supplies the one after @MODEL@.
constexpr const char* kPlaceScene = R"SCENE({
  "root": [
    { "name": "world", "rect": {"anchor": "stretch", "size": [0, 0]},
      "view3d": {"fov": 60, "samples": 4},
      "behaviours": [
        {"class": "ARTracking"},
        {"class": "BundleModel", "fields": {"target": "world/model/Sphere", "asset": "@SPOT_SOUND@", "shadow": false}},
        {"class": "BundleModel", "fields": {"target": "world/model/Sphereoff", "asset": "@SPOT_PLAYING@", "shadow": false}},
        {"class": "BundleModel", "fields": {"target": "world/model/web", "asset": "@SPOT_WEB@", "shadow": false}},
        {"class": "ARTapPlacer", "fields": {"model": "world/model"}},
@HANDLING@
        {"class": "hit", "fields": {"aclips": ["bundle:@CLIP@"], "myaudiosourse": "world/narration",
          "spon": "world/model/Sphere", "spoff": "world/model/Sphereoff"}},
        {"class": "ScreenshotTaker", "fields": {"canvas": "canvas"}}
      ],
      "children": [
        @MODEL@,
        { "name": "narration", "audio": {} }
      ] },
    @INTERFACE@
  ]
}
)SCENE";

// The indicator style. ObjectSpawner takes the place of ARTapPlacer, and the marker model is
// loaded into "visual", a child of the node that carries PlacementIndicator. There is no "hit"
// behaviour and no narration node, since both serve the touch spots that this scene is filled
// without. ScreenshotTaker is also given the indicator node, which the tap style does not have.
// @MODEL@ is the last child here, so no comma follows it.
constexpr const char* kIndicatorScene = R"SCENE({
  "root": [
    { "name": "world", "rect": {"anchor": "stretch", "size": [0, 0]},
      "view3d": {"fov": 60, "samples": 4},
      "behaviours": [
        {"class": "ARTracking"},
        {"class": "BundleModel", "fields": {"target": "world/indicator/visual", "asset": "@MARKER@", "shadow": false}},
        {"class": "ObjectSpawner", "fields": {"FBX": "world/model", "help": "canvas/help"}},
@HANDLING@
        {"class": "ScreenshotTaker", "fields": {"canvas": "canvas", "placement": "world/indicator"}}
      ],
      "children": [
        { "name": "indicator", "transform3d": {"position": [0, 0, 0]},
          "behaviours": [{"class": "PlacementIndicator"}],
          "children": [
            { "name": "visual", "transform3d": {"position": [0, 0, 0]} }
          ] },
        @MODEL@
      ] },
    @INTERFACE@
  ]
}
)SCENE";

// The other placement style, as the settings panel offers it.
struct OtherStyle {
    // A path inside the bundle. It is put unescaped into the middle of a JSON string, so it must
    // hold no quote or backslash.
    const char* scene;
    // Plain text for the button; fill turns it into a JSON string, so it is given here without
    // quotes or escapes.
    const char* label;
};

// Turns a template into a finished scene by replacing its @NAME@ markers in the by-value copy
// `scene`. Larger blocks go in first, because they carry markers of their own, then the single
// values, and the title at the end. `spots` settles four things together: the touch spots, the
// fourth help step, the height of the help card and the reticle. A marker that a template lacks is
// simply not found, so one list of replacements serves both styles. The result is not parsed here,
// so a broken template shows only when the scene is read.
std::string fill(std::string scene, const std::string& title, const ArSceneFiles& files, bool spots,
                 const std::string& step2, OtherStyle other) {
    // Before the single values: this block brings in @TITLE@, @STEP2@, @STEP4@, @CARD_HEIGHT@,
    // @OTHER_SCENE@ and @OTHER_STYLE@. Put in after any of their replacements, it would leave that
    // marker in the finished scene.
    replaceAll(scene, "@INTERFACE@", kInterface);
    // Brings in @KIT@ and @RETICLE@, so it too has to come before those are filled.
    replaceAll(scene, "@HANDLING@", kHandling);
    // A copy, because replaceAll edits in place and the template is a constant.
    std::string model = kModelNode;
    // The spots text opens with a comma and adds a "children" field behind "behaviours"; the empty
    // string leaves the node closed as it stands.
    replaceAll(model, "@SPOTS@", spots ? kSpots : "");
    replaceAll(scene, "@MODEL@", model);
    // The marker already stands between quotes and the text goes in as it is, so `step2` must need
    // no JSON escaping. Both callers pass fixed sentences.
    replaceAll(scene, "@STEP2@", step2);
    // The spots are explained only where the scene has them.
    replaceAll(scene, "@STEP4@", spots ? kSpotsStep : "");
    // The rows have to fit the card. Without the fourth step they take 110 + 3 x 150 + 150 = 710,
    // four gaps of 30 add 120 and the padding 120, which makes 950 of 1000. The fourth step adds
    // 150 and one more gap, 180 in all, so 1130 of 1180. Adding or resizing a step means changing
    // these heights too.
    replaceAll(scene, "@CARD_HEIGHT@", spots ? "1180" : "1000");
    // File names go in unescaped between quotes of the template, here and in the lines below, so a
    // name with a quote or a backslash would break the JSON.
    replaceAll(scene, "@KIT@", files.kit);
    // Only the indicator template has this marker; in the tap style the call changes nothing.
    replaceAll(scene, "@MARKER@", files.marker);
    // The three spot models and the clip appear only in the tap template, so for the indicator
    // style these four calls find nothing.
    replaceAll(scene, "@SPOT_SOUND@", files.spotSound);
    replaceAll(scene, "@SPOT_PLAYING@", files.spotPlaying);
    replaceAll(scene, "@SPOT_WEB@", files.spotWeb);
    // The template puts "bundle:" in front, so the default name ends up as
    // "bundle:audio/narration.ogg"; the name itself must come without that prefix.
    replaceAll(scene, "@CLIP@", files.clip);
    // The tap style marks where a tap places; the indicator style has its own marker.
    replaceAll(scene, "@RETICLE@", spots ? "true" : "false");
    // Lands inside the button's call. For the tap style it reads
    // "reScanARCore.loadscene(scenes/arindicator.json)", with no quotes around the path, because
    // the whole call is already one JSON string.
    replaceAll(scene, "@OTHER_SCENE@", other.scene);
    // This marker stands for the whole JSON value, quotes included, hence quoted(); the path above
    // is only part of a string and goes in bare.
    replaceAll(scene, "@OTHER_STYLE@", quoted(other.label));
    // Done any earlier, a title containing "@KIT@" would have that part turned into the kit's file
    // name by a later replacement. Here it stays as written, and quoted() keeps its quotes and
    // backslashes from ending the JSON string.
    replaceAll(scene, "@TITLE@", quoted(title));  // last: a title is outside text
    return scene;
}

}  // namespace

// Uses the kit, the three spot models and the clip of `files`; the marker model is not needed.
// `spots` is true because the template's behaviours point at the spot nodes.
std::string arPlaceScene(const std::string& title, const ArSceneFiles& files) {
    // The sentence carries its own number, the Persian 2, to fit between steps one and three,
    // which are written out in the interface template. It tells the customer to tap the surface to
    // place the kit. The style button leads to the indicator scene, so a bundle that holds this
    // scene needs that one at kIndicatorScenePath too.
    return fill(kPlaceScene, title, files, true, "۲. روی سطح بزنید تا کیت در اندازه‌ی واقعی روی آن قرار بگیرد.",
                {kIndicatorScenePath, "جای‌گذاری با نشانه"});
}

// Uses only the kit and the marker of `files`. With `spots` false the model has no touch spots,
// the help card is the shorter one with three steps, and the reticle is off.
std::string arIndicatorScene(const std::string& title, const ArSceneFiles& files) {
    // The second help step differs from the tap style's: move the marker over the surface, then
    // tap. The style button leads back to the scene at kPlaceScenePath, so each scene offers the
    // other, and moving either file means changing the constant both the bundle and this link rely
    // on.
    return fill(kIndicatorScene, title, files, false, "۲. نشانه را روی سطح ببرید و بزنید تا کیت همان‌جا قرار بگیرد.",
                {kPlaceScenePath, "جای‌گذاری با ضربه"});
}

}  // namespace shop::seed
