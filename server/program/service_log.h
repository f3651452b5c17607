#pragma once
// The program's log: standard error, at the level asked for; under systemd each line
// starts with its syslog priority ("<6>"), which journald takes as the entry's
// priority, so `journalctl -p warning` shows only warnings and worse.
#include <spdlog/common.h>

namespace shop::program {

// True when standard error is the journal's stream (systemd sets JOURNAL_STREAM to its device and inode).
bool stderrIsJournal();
void setUpLog(spdlog::level::level_enum level);

}  // namespace shop::program
