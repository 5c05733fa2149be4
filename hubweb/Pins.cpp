/*
 * Keeps the two role PINs as libsodium password hashes, loaded from a JSON object keyed by role
 * name and written anew on each change. open must come first, since it starts libsodium and is the
 * only way to build a Pins. setPin hashes outside the lock and publishes the new hashes only after
 * the file is replaced. check copies the hashes under the lock and verifies them without it, so
 * one slow verification does not hold up the others.
 */
#include "hubweb/Pins.h"

#include "hublog/PrivateFiles.h"
#include "platform/DurableFile.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sodium.h>

namespace kesmo {

namespace {

// Loading, saving and checking all visit the roles in this order, and each role maps to its slot
// in m_hashes through slot().
constexpr std::array<Role, 2> roles{Role::Staff, Role::Technician};

std::size_t slot(Role role) {
    return role == Role::Staff ? 0 : 1;
}

bool failWith(std::string* error, const std::string& why) {
    if (error != nullptr)
        *error = why;
    return false;
}

// An empty hash stands for an unset role and never matches, so no PIN logs in to a role that has
// none.
bool matches(const std::string& hash, const std::string& pin) {
    return !hash.empty() && crypto_pwhash_str_verify(hash.c_str(), pin.c_str(), pin.size()) == 0;
}

} // namespace

const char* roleName(Role role) {
    return role == Role::Staff ? "staff" : "technician";
}

std::optional<Role> roleFromName(std::string_view name) {
    for (Role r : roles)
        if (name == roleName(r))
            return r;
    return std::nullopt;
}

bool isValidPin(std::string_view pin) {
    if (pin.size() < 4 || pin.size() > 12)
        return false;
    for (char c : pin)
        if (c < '0' || c > '9')
            return false;
    return true;
}

Pins::Pins(std::filesystem::path file) : m_file(std::move(file)) {}

std::unique_ptr<Pins> Pins::open(const std::filesystem::path& file, std::string* error) {
    if (sodium_init() < 0) {
        failWith(error, "libsodium cannot start");
        return nullptr;
    }
    std::unique_ptr<Pins> pins(new Pins(file));
    std::error_code ec;
    // A missing file gives a Pins with both hashes empty.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
        return pins;
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Parsing does not throw here. Bad JSON comes back as a discarded value and is refused below.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (!in.good() && !in.eof()) {
        failWith(error, "cannot read " + file.string());
        return nullptr;
    }
    if (j.is_discarded() || !j.is_object()) {
        failWith(error, file.string() + " is not a PIN file");
        return nullptr;
    }
    for (Role r : roles) {
        const auto it = j.find(roleName(r));
        if (it == j.end())
            continue;
        // A hash must fit, with its terminating zero, in a buffer of crypto_pwhash_STRBYTES, the
        // same size setPin hashes into. Keys other than the two role names are ignored, and a role
        // that is absent stays unset.
        if (!it->is_string() ||
            it->get_ref<const std::string&>().size() >= crypto_pwhash_STRBYTES) {
            failWith(error, file.string() + " is not a PIN file");
            return nullptr;
        }
        pins->m_hashes[slot(r)] = it->get<std::string>();
    }
    return pins;
}

bool Pins::setPin(Role role, const std::string& pin, std::string* error) {
    if (!isValidPin(pin))
        return failWith(error, "a PIN is 4 to 12 digits");
    std::array<char, crypto_pwhash_STRBYTES> hash{};
    if (crypto_pwhash_str(hash.data(), pin.c_str(), pin.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return failWith(error, "out of memory hashing the PIN");
    // The costly hashing above runs before the lock is taken, so other callers wait only for the
    // comparison and the file write.
    std::lock_guard lock(m_mutex);
    const Role other = role == Role::Staff ? Role::Technician : Role::Staff;
    // The same PIN for both roles would make check unable to tell which role is logging in, so it
    // is refused before anything is written.
    if (matches(m_hashes[slot(other)], pin))
        return failWith(error, std::string("the ") + roleName(other) + " PIN is the same");
    // The new hashes live in a copy until the file is replaced. On any failure m_hashes stays as
    // it was and keeps matching the file on disk.
    auto hashes = m_hashes;
    hashes[slot(role)] = hash.data();
    nlohmann::json j = nlohmann::json::object();
    for (Role r : roles)
        if (!hashes[slot(r)].empty())
            j[roleName(r)] = hashes[slot(r)];
    const std::string text = j.dump(2) + "\n";
    // The old file stays whole until the new one is on the disk.
    auto temp = m_file;
    temp += ".new";
    if (!ensurePrivateFile(temp, error))
        return false;
    const bool written =
        writeFileDurably(temp, [&] { return std::vector<std::uint8_t>(text.begin(), text.end()); });
    // If writing or replacing fails, the leftover temporary file is removed and the error names
    // the real file.
    if (!written || !replaceFileDurably(temp, m_file)) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        return failWith(error, "cannot write " + m_file.string());
    }
    m_hashes = hashes;
    return true;
}

std::optional<Role> Pins::check(const std::string& pin) const {
    if (!isValidPin(pin))
        return std::nullopt;
    std::array<std::string, 2> hashes;
    {
        std::lock_guard lock(m_mutex);
        hashes = m_hashes;
    }
    // Both roles are always checked, so the time taken does not tell which one matched.
    std::optional<Role> found;
    // There is no early exit. Because setPin keeps the two PINs distinct, at most one stored hash
    // matches a given PIN.
    for (Role r : roles)
        if (matches(hashes[slot(r)], pin))
            found = r;
    return found;
}

bool Pins::hasPin(Role role) const {
    std::lock_guard lock(m_mutex);
    return !m_hashes[slot(role)].empty();
}

} // namespace kesmo
