/*
 * Turns catalogue field paths into two-language names for undo steps. A path is split at its dots
 * after any leading "system." is dropped. Each token is then looked up in kTokens or spelled out
 * from its camel case, and the words are joined with spaces. fieldWords names one path in full.
 * describeFields names the prefix several paths share, or, when they share none, their distinct
 * first tokens. Empty input gives empty text from both.
 */
#include "model/StepNames.h"

#include <array>
#include <cctype>
#include <vector>

namespace kesmo {

namespace {

// Words of one path token; `add` turns a 0-based index into the number shown.
struct TokenWords {
    std::string_view token;
    UiText words;
    // Example: "eq[2]" reads "band 3" because add is 1, while scene's add of 0 makes "scene[1]"
    // read "scene 1".
    int add = 1;
};

// tokenWords scans this table in order and takes the first token that matches. A token not found
// here falls back to camelWords, and its index is then shown unchanged.
constexpr std::array kTokens{
    TokenWords{"system", {"系统"_zh, "System"_en}},
    TokenWords{"musicLeft", {"音乐左"_zh, "Music Left"_en}},
    TokenWords{"musicRight", {"音乐右"_zh, "Music Right"_en}},
    TokenWords{"mic1", {"话筒1"_zh, "Mic 1"_en}},
    TokenWords{"mic2", {"话筒2"_zh, "Mic 2"_en}},
    TokenWords{"echoA", {"回声A"_zh, "Echo A"_en}},
    TokenWords{"echoB", {"回声B"_zh, "Echo B"_en}},
    TokenWords{"reverb", {"混响"_zh, "Reverb"_en}},
    TokenWords{"scene", {"场景"_zh, "scene"_en}, 0},
    TokenWords{"mainL", {"主左"_zh, "Main Left"_en}},
    TokenWords{"mainR", {"主右"_zh, "Main Right"_en}},
    TokenWords{"center", {"中置"_zh, "Center"_en}},
    TokenWords{"sub", {"超低音"_zh, "SUB"_en}},
    TokenWords{"rearL", {"后左"_zh, "Rear Left"_en}},
    TokenWords{"rearR", {"后右"_zh, "Rear Right"_en}},
    TokenWords{"surroundL", {"环绕左"_zh, "Surround Left"_en}},
    TokenWords{"surroundR", {"环绕右"_zh, "Surround Right"_en}},
    TokenWords{"eq", {"频段"_zh, "band"_en}},
    TokenWords{"extraBands", {"附加频段"_zh, "extra band"_en}},
    TokenWords{"dynEq", {"动态均衡频段"_zh, "dynamic EQ band"_en}},
    TokenWords{"gain", {"增益"_zh, "gain"_en}},
    TokenWords{"freq", {"频率"_zh, "frequency"_en}},
    TokenWords{"q", {"Q"_zh, "Q"_en}},
    TokenWords{"type", {"类型"_zh, "type"_en}},
    TokenWords{"hpf", {"高通"_zh, "high-pass"_en}},
    TokenWords{"lpf", {"低通"_zh, "low-pass"_en}},
    TokenWords{"mute", {"静音"_zh, "mute"_en}},
    TokenWords{"eqBypass", {"均衡旁通"_zh, "EQ bypass"_en}},
    TokenWords{"delay", {"延时"_zh, "delay"_en}},
    TokenWords{"name", {"名称"_zh, "name"_en}},
    TokenWords{"musicLink", {"音乐同步"_zh, "Music SYNC"_en}},
    TokenWords{"micLink", {"话筒同步"_zh, "Mic SYNC"_en}},
    TokenWords{"mainLink", {"主声道同步"_zh, "Main SYNC"_en}},
    TokenWords{"rearLink", {"后置同步"_zh, "Rear SYNC"_en}},
    TokenWords{"surroundLink", {"环绕同步"_zh, "Surround SYNC"_en}},
    TokenWords{"sceneSelect", {"场景选择"_zh, "scene choice"_en}},
    TokenWords{"effectVolume", {"效果音量"_zh, "effect volume"_en}},
    TokenWords{"micVolume", {"话筒音量"_zh, "mic volume"_en}},
    TokenWords{"musicVolume", {"音乐音量"_zh, "music volume"_en}},
    TokenWords{"effectMaxVolume", {"效果最大音量"_zh, "effect maximum"_en}},
    TokenWords{"micMaxVolume", {"话筒最大音量"_zh, "mic maximum"_en}},
    TokenWords{"musicMaxVolume", {"音乐最大音量"_zh, "music maximum"_en}},
};

constexpr std::string_view kSystemPrefix = "system.";

// "musicLeft" as "music left", for tokens without words of their own.
std::string camelWords(std::string_view token) {
    std::string out;
    for (char c : token) {
        // An upper-case letter starts a new word unless it is the first character, so "MusicLeft"
        // gives "music left" with no leading space. Digits and lower case are kept as they are.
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
    // Empty pieces are kept, so "a..b" gives "a", "" and "b". An empty path gives no tokens, and
    // "system.micVolume" gives only "micVolume".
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
    // The index is split off only when the token ends in ']' after a '['. "eq[2]" gives base "eq"
    // and number "2", while "eq[2" stays whole, misses the table and comes back from camelWords
    // unchanged.
    if (open != std::string_view::npos && token.back() == ']') {
        base = token.substr(0, open);
        number = std::string(token.substr(open + 1, token.size() - open - 2));
    }
    for (const TokenWords& t : kTokens) {
        if (t.token != base)
            continue;
        if (number.empty())
            return t.words;
        // The index is read as a number and shifted by add. The Chinese puts it straight after the
        // word and the English after a space, giving "频段3" and "band 3".
        const std::string shown = std::to_string(std::stoi(number) + t.add);
        return {Chinese{t.words.chinese + shown}, English{t.words.english + (" " + shown)}};
    }
    const std::string words = number.empty() ? camelWords(base) : camelWords(base) + " " + number;
    return {Chinese{words}, English{words}};
}

// A count larger than the number of tokens stops at their end, so fieldWords can pass parts.size()
// and describeFields the common length.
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
    // The common prefix shrinks path by path, with tokens compared as text including any index.
    // "musicLeft.eq[2].gain" and "musicLeft.eq[2].freq" keep two tokens and read "Music Left band
    // 3". A single path keeps all its tokens.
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
    // The distinct first tokens are kept in order of first appearance. For musicLeft, musicRight
    // and mic1 this yields "Music Left, Music Right and 1 more" and "音乐左、音乐右 等1项".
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
