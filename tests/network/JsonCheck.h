/*
 * Parses JSON text into a tree of JsonValue nodes for tests to inspect. JsonParser is a
 * recursive-descent reader over a string_view with one cursor, m_pos. value() looks at the next
 * character and hands off to the object, array, string, literal or number branch; each branch
 * advances the cursor and nests further value() calls. parse() requires the whole text to be
 * consumed, and parseJson wraps a one-off parser for callers.
 */
#pragma once

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kesmo::test {

// Enough of JSON to check what a program prints for scripts: strict syntax, values kept as
// text (strings unescaped, numbers and literals as written).
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    std::string text;
    std::vector<std::string> keys; // objects
    std::vector<JsonValue> items;  // array elements, object values
    // Linear search over the parallel keys and items vectors: with a duplicated key the first one
    // wins, and an absent key or a non-object gives nullptr.
    const JsonValue* at(std::string_view key) const {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key)
                return &items[i];
        return nullptr;
    }
};

class JsonParser {
public:
    explicit JsonParser(std::string_view text) : m_text(text) {}
    std::optional<JsonValue> parse(std::string& error) {
        JsonValue v;
        // The comma operator skips trailing whitespace before the end check, so "[1] " passes but
        // "[1] 2" fails; the reported offset is wherever the cursor stopped.
        if (!value(v) || (skip(), m_pos != m_text.size())) {
            error = "bad JSON at offset " + std::to_string(m_pos);
            return std::nullopt;
        }
        return v;
    }

private:
    void skip() {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }
    bool eat(char c) {
        skip();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // Appends the unescaped characters to out, so callers pass an empty string. It returns false
    // on a raw control character, an unknown escape or a missing closing quote.
    bool string(std::string& out) {
        if (!eat('"'))
            return false;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return false;
            const char e = m_text[m_pos++];
            // The two views are aligned by index: an escape letter found at position k in simple
            // is replaced by meant[k], so "\n" (index 5) becomes a newline.
            const std::string_view simple = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
            if (const std::size_t k = simple.find(e); k != std::string_view::npos) {
                out += meant[k];
            } else if (e == 'u' && m_pos + 4 <= m_text.size()) {
                out +=
                    static_cast<char>(std::stoi(std::string(m_text.substr(m_pos, 4)), nullptr, 16));
                m_pos += 4;
            } else {
                return false;
            }
        }
        return false;
    }
    bool value(JsonValue& v) {
        skip();
        if (m_pos >= m_text.size())
            return false;
        const char c = m_text[m_pos];
        if (c == '{') {
            v.kind = JsonValue::Kind::Object;
            ++m_pos;
            if (eat('}'))
                return true;
            do {
                std::string key;
                JsonValue item;
                if (!string(key) || !eat(':') || !value(item))
                    return false;
                v.keys.push_back(std::move(key));
                v.items.push_back(std::move(item));
            } while (eat(','));
            return eat('}');
        }
        if (c == '[') {
            v.kind = JsonValue::Kind::Array;
            ++m_pos;
            if (eat(']'))
                return true;
            do {
                JsonValue item;
                if (!value(item))
                    return false;
                v.items.push_back(std::move(item));
            } while (eat(','));
            return eat(']');
        }
        if (c == '"') {
            v.kind = JsonValue::Kind::String;
            return string(v.text);
        }
        // Literals are matched by prefix at the cursor, and text keeps the word itself, e.g.
        // "true" with Kind::Bool.
        for (const auto& [word, kind] : {std::pair{"true", JsonValue::Kind::Bool},
                                         {"false", JsonValue::Kind::Bool},
                                         {"null", JsonValue::Kind::Null}}) {
            if (m_text.substr(m_pos).starts_with(word)) {
                v.kind = kind;
                v.text = word;
                m_pos += std::string_view(word).size();
                return true;
            }
        }
        const std::size_t start = m_pos;
        if (m_text[m_pos] == '-')
            ++m_pos;
        while (m_pos < m_text.size() &&
               (std::isdigit(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '.'))
            ++m_pos;
        v.kind = JsonValue::Kind::Number;
        v.text = std::string(m_text.substr(start, m_pos - start));
        // Anything else is read as an optional minus sign followed by a run of digits and dots.
        // That run must be nonempty and end in a digit, so "-" and "3." fail while "-12.5" gives
        // text "-12.5"; an exponent stops the number at 'e'.
        return m_pos > start && std::isdigit(static_cast<unsigned char>(v.text.back()));
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

inline std::optional<JsonValue> parseJson(std::string_view text, std::string& error) {
    return JsonParser(text).parse(error);
}

} // namespace kesmo::test
