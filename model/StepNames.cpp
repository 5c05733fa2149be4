#include "model/StepNames.h"

#include <array>
#include <cctype>
#include <vector>

namespace kesmo {

namespace {

// Words of one path token; `add` turns a 0-based index into the number shown.
struct TokenWords {
    std::string_view token;
    const char* english;
    const char* chinese;
    int add = 1;
};

constexpr std::array kTokens{
    TokenWords{"system", "System", "系统"},
    TokenWords{"musicLeft", "Music Left", "音乐左"},
    TokenWords{"musicRight", "Music Right", "音乐右"},
    TokenWords{"mic1", "Mic 1", "话筒1"},
    TokenWords{"mic2", "Mic 2", "话筒2"},
    TokenWords{"echoA", "Echo A", "回声A"},
    TokenWords{"echoB", "Echo B", "回声B"},
    TokenWords{"reverb", "Reverb", "混响"},
    TokenWords{"scene", "scene", "场景", 0},
    TokenWords{"mainL", "Main Left", "主左"},
    TokenWords{"mainR", "Main Right", "主右"},
    TokenWords{"center", "Center", "中置"},
    TokenWords{"sub", "SUB", "超低音"},
    TokenWords{"rearL", "Rear Left", "后左"},
    TokenWords{"rearR", "Rear Right", "后右"},
    TokenWords{"surroundL", "Surround Left", "环绕左"},
    TokenWords{"surroundR", "Surround Right", "环绕右"},
    TokenWords{"eq", "band", "频段"},
    TokenWords{"extraBands", "extra band", "附加频段"},
    TokenWords{"dynEq", "dynamic EQ band", "动态均衡频段"},
    TokenWords{"gain", "gain", "增益"},
    TokenWords{"freq", "frequency", "频率"},
    TokenWords{"q", "Q", "Q"},
    TokenWords{"type", "type", "类型"},
    TokenWords{"hpf", "high-pass", "高通"},
    TokenWords{"lpf", "low-pass", "低通"},
    TokenWords{"mute", "mute", "静音"},
    TokenWords{"eqBypass", "EQ bypass", "均衡旁通"},
    TokenWords{"delay", "delay", "延时"},
    TokenWords{"name", "name", "名称"},
    TokenWords{"musicLink", "Music SYNC", "音乐同步"},
    TokenWords{"micLink", "Mic SYNC", "话筒同步"},
    TokenWords{"mainLink", "Main SYNC", "主声道同步"},
    TokenWords{"rearLink", "Rear SYNC", "后置同步"},
    TokenWords{"surroundLink", "Surround SYNC", "环绕同步"},
    TokenWords{"sceneSelect", "scene choice", "场景选择"},
    TokenWords{"effectVolume", "effect volume", "效果音量"},
    TokenWords{"micVolume", "mic volume", "话筒音量"},
    TokenWords{"musicVolume", "music volume", "音乐音量"},
    TokenWords{"effectMaxVolume", "effect maximum", "效果最大音量"},
    TokenWords{"micMaxVolume", "mic maximum", "话筒最大音量"},
    TokenWords{"musicMaxVolume", "music maximum", "音乐最大音量"},
};

constexpr std::string_view kSystemPrefix = "system.";

// "musicLeft" as "music left", for tokens without words of their own.
std::string camelWords(std::string_view token) {
    std::string out;
    for (char c : token) {
        if (std::isupper(static_cast<unsigned char>(c)) != 0) {
            if (!out.empty())
                out += ' ';
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            out += c;
        }
    }
    return out;
}

void append(std::string& to, std::string_view words, std::string_view separator) {
    if (!to.empty())
        to += separator;
    to += words;
}

std::vector<std::string_view> tokens(std::string_view path) {
    if (path.starts_with(kSystemPrefix))
        path.remove_prefix(kSystemPrefix.size());
    std::vector<std::string_view> out;
    while (!path.empty()) {
        const std::size_t dot = path.find('.');
        out.push_back(path.substr(0, dot));
        if (dot == std::string_view::npos)
            break;
        path.remove_prefix(dot + 1);
    }
    return out;
}

StepName tokenWords(std::string_view token) {
    std::string_view base = token;
    std::string number;
    const std::size_t open = token.find('[');
    if (open != std::string_view::npos && token.back() == ']') {
        base = token.substr(0, open);
        number = std::string(token.substr(open + 1, token.size() - open - 2));
    }
    for (const TokenWords& t : kTokens) {
        if (t.token != base)
            continue;
        if (number.empty())
            return {t.english, t.chinese};
        const std::string shown = std::to_string(std::stoi(number) + t.add);
        return {std::string(t.english) + " " + shown, std::string(t.chinese) + shown};
    }
    const std::string words = camelWords(base);
    return number.empty() ? StepName{words, words}
                          : StepName{words + " " + number, words + " " + number};
}

StepName wordsOf(const std::vector<std::string_view>& parts, std::size_t count) {
    StepName out;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
        const StepName w = tokenWords(parts[i]);
        append(out.english, w.english, " ");
        append(out.chinese, w.chinese, " ");
    }
    return out;
}

} // namespace

StepName fieldWords(std::string_view path) {
    const std::vector<std::string_view> parts = tokens(path);
    return wordsOf(parts, parts.size());
}

StepName describeFields(std::span<const std::string> paths) {
    if (paths.empty())
        return {};
    const std::vector<std::string_view> first = tokens(paths.front());
    std::size_t common = first.size();
    for (const std::string& p : paths.subspan(1)) {
        const std::vector<std::string_view> other = tokens(p);
        std::size_t n = 0;
        while (n < common && n < other.size() && other[n] == first[n])
            ++n;
        common = n;
    }
    if (common > 0)
        return wordsOf(first, common);
    // Several blocks (a SYNC copy): the first two blocks and how many more.
    StepName out;
    std::vector<std::string_view> blocks;
    for (const std::string& p : paths) {
        const std::string_view block = tokens(p).front();
        bool seen = false;
        for (std::string_view b : blocks)
            seen |= b == block;
        if (!seen)
            blocks.push_back(block);
    }
    for (std::size_t i = 0; i < blocks.size() && i < 2; ++i) {
        const StepName w = tokenWords(blocks[i]);
        append(out.english, w.english, ", ");
        append(out.chinese, w.chinese, "、");
    }
    if (blocks.size() > 2) {
        const std::string more = std::to_string(blocks.size() - 2);
        out.english += " and " + more + " more";
        out.chinese += " 等" + more + "项";
    }
    return out;
}

} // namespace kesmo
