#include "platform/net/records/envelopes.h"

#include <optional>

#include "platform/net/records/json_reader.h"

namespace platform {
namespace {

// Replies are parsed on the frame loop, often a dozen in one frame: reuse one parser
// and its buffers. A rare large body gets a parser of its own so that the shared one
// does not hold on to that much memory for the rest of the run.
constexpr std::size_t kLargestReusedBody = 1 << 20;

template <typename Envelope, typename ReadData>
std::optional<Envelope> createFrom(std::string_view text, ReadData readData) {
    thread_local simdjson::dom::parser shared;
    std::optional<simdjson::dom::parser> own;
    simdjson::dom::parser& parser = text.size() <= kLargestReusedBody ? shared : own.emplace();

    auto object = records::parseReplyObject(parser, text);
    if (!object) return std::nullopt;
    Envelope envelope;
    for (const auto field : *object) {
        if (field.key == "status") records::readText(field.value, envelope.status);
        else if (field.key == "data") readData(field.value, envelope.data);
    }
    return envelope;
}

}  // namespace

std::optional<PhotoData> PhotoData::CreateFromJSON(std::string_view text) {
    return createFrom<PhotoData>(text, [](simdjson::dom::element value, std::vector<Data01>& data) {
        data.clear();
        simdjson::dom::array list;
        if (value.get(list) != simdjson::SUCCESS) return;
        data.resize(list.size());
        std::size_t i = 0;
        for (simdjson::dom::element item : list) records::readData01(item, data[i++]);
    });
}

std::optional<PhotoData1> PhotoData1::CreateFromJSON(std::string_view text) {
    return createFrom<PhotoData1>(text, [](simdjson::dom::element value, Data01& data) {
        data = Data01{};  // a repeated `data` member replaces the earlier one
        records::readData01(value, data);
    });
}

std::optional<PhotoData3> PhotoData3::CreateFromJSON(std::string_view text) {
    return createFrom<PhotoData3>(text, records::readText);
}

}  // namespace platform
