/*
 * Builds the JSON objects the API sends for a room snapshot and for a log entry, and renders JSON
 * as compact text. The builders are plain functions over their argument and share no state.
 */
#include "hubweb/HubJson.h"

namespace kesmo {

nlohmann::json roomJson(const RoomSnapshot& room) {
    auto masters = nlohmann::json::array();
    for (const auto& m : room.masters)
        masters.push_back({{"channel", m.channel},
                           {"volume", m.volume},
                           {"maximum", m.maximum},
                           {"muted", m.muted}});
    // The three meter vectors come as one list; a short clip or limit vector reads as off.
    auto meters = nlohmann::json::array();
    // Only levels sets how many meters there are. A clip or limit entry past the end of levels is
    // dropped. So 12 levels with 3 clip flags gives 12 meters, and the last 9 have clip false.
    for (std::size_t i = 0; i < room.levels.size(); ++i)
        meters.push_back({{"level", room.levels[i]},
                          {"clip", i < room.clip.size() && room.clip[i]},
                          {"limit", i < room.limit.size() && room.limit[i]}});
    // An empty holder is sent as null rather than as an empty string, so a client can test
    // directly for a room nobody holds.
    return {
        {"name", room.name},
        {"device", room.device},
        {"hubPort", room.hubPort},
        {"online", room.online},
        {"since", room.sinceUnixMs},
        {"holder", room.holder.empty() ? nlohmann::json(nullptr) : nlohmann::json(room.holder)},
        {"identityFlags", room.identityFlags},
        {"mode", {{"number", room.modeNumber}, {"name", room.modeName}}},
        {"masters", std::move(masters)},
        {"meters", std::move(meters)},
        {"stateVersion", room.stateVersion},
        {"meterVersion", room.meterVersion},
    };
}

nlohmann::json logEntryJson(const LogEntry& entry) {
    nlohmann::json j = {{"id", entry.id},
                        {"at", entry.unixMs},
                        {"kind", logKindName(entry.kind)},
                        {"room", entry.room}};
    switch (entry.kind) {
    // A refused entry also names the holder that kept the client out. It then falls through to add
    // the client address, as the attach and leave entries do.
    case LogKind::ClientRefused:
        j["holder"] = entry.holder;
        [[fallthrough]];
    case LogKind::ClientAttached:
    case LogKind::ClientLeft:
        j["client"] = entry.client;
        break;
    case LogKind::Meters:
        j["clips"] = entry.clips;
        j["limits"] = entry.limits;
        break;
    // Room online and offline entries carry only the common fields set above.
    case LogKind::RoomOffline:
    case LogKind::RoomOnline:
        break;
    }
    return j;
}

std::string jsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace kesmo
