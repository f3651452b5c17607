#pragma once
// The automation protocol's commands, one per line, parsed without touching the app.
#include <optional>
#include <string>
#include <string_view>

namespace platform::automation {

enum class Verb { Scene, Frames, Wait, Tap, ScrollTo, Press, Type, SetText, Done, Back, Get, Dump, SetActive, Screenshot, Quit, Drag, Link, Opened, Key, Focus };

struct Command {
    Verb verb = Verb::Scene;
    std::string target;   // node path or Behaviour.field[/k/...]; press: "Behaviour.action"
    std::string text;     // type/settext text, press argument, screenshot file
    bool hasText = false; // press: an argument was given
    int frames = 0;       // frames; drag: the steps of the movement
    double seconds = 0;
    float dx = 0, dy = 0;  // drag: the finger's whole movement, in canvas pixels
    bool active = false;
};

struct Parsed {
    std::optional<Command> command;  // empty with an error, or for a blank line
    std::string error;
    bool blank() const { return !command && error.empty(); }
};

// Parses one line (without its end of line). A target may be written in double quotes
// when a node name holds spaces.
Parsed parseCommand(std::string_view line);

}  // namespace platform::automation
