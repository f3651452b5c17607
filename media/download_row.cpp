/*
 * Sums up the fetch states of a row's files as one text, a colour, a bar and a retry button.
 * update() asks the FileDownloader page about each operation, then takes the first case that fits:
 * fetching, failed, all present, absent. say() writes the result and touches the text only on a
 * change.
 */
#include "media/download_row.h"

#include "media/file_downloader.h"
#include "media/persian_digits.h"
#include "platform/loop/app_context.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"

namespace shop {

void DownloadRow::bind(platform::Binder& b) {
    b.value("ops", ops);
    b.field("status", status);
    b.field("bar", bar);
    b.field("retry", retry);
    b.value("absentText", absentText);
    b.value("presentText", presentText);
}

void DownloadRow::say(const std::string& text, platform::Color color) {
    if (status->text != text) status->set(text);
    if (status->color != color) {
        status->color = color;
        status->node().markDirty();
    }
}

void DownloadRow::update() {
    auto* page = static_cast<FileDownloader*>(scene().behaviourByClass("FileDownloader"));
    if (!page) return;
    using Kind = FileState::Kind;
    int present = 0, fetching = 0, failed = 0;
    std::uint64_t received = 0, total = 0;
    bool sized = true;
    for (const auto& op : ops) {
        const FileState s = page->stateOf(op);
        present += s.kind == Kind::Present;
        failed += s.kind == Kind::Failed;
        if (s.kind == Kind::Fetching) {
            ++fetching;
            received += s.received;
            total += s.total;
            // One fetch of unknown total makes the sum useless as a measure, so the bar stays at
            // its minimum and the percentage is left out.
            sized = sized && s.total > 0;
        }
    }
    const bool busy = fetching > 0;
    bar->node().setActive(busy);
    retry->setActive(!busy && failed > 0);
    if (busy) {
        // Two fetches at 30 of 100 and 20 of 100 bytes give 50/200, shown as 25 percent; files
        // already present count in neither sum.
        const float part = sized && total > 0 ? static_cast<float>(received) / static_cast<float>(total) : 0.0f;
        bar->setValue(part * (bar->maxValue - bar->minValue) + bar->minValue);
        say(sized ? "در حال دریافت… " + persianDigits(std::to_string(static_cast<int>(part * 100))) + "٪"
                  : "در حال دریافت…",
            {20, 86, 120, 255});
        app().requestFrame();  // the bar follows the transfer
    } else if (failed > 0) {
        say("دریافت نشد", {211, 47, 47, 255});
    } else if (present == static_cast<int>(ops.size()) && !ops.empty()) {
        // An empty ops list would match as 0 == 0, so the second test sends it on to absentText.
        say(presentText, {67, 160, 71, 255});
    } else {
        say(absentText, {120, 120, 120, 255});
    }
}

}  // namespace shop
