#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kesmo {

enum class Role { Staff, Technician };

const char* roleName(Role role); // "staff", "technician"
std::optional<Role> roleFromName(std::string_view name);

// A PIN is 4 to 12 ASCII digits: what a keypad at the front desk can type.
bool isValidPin(std::string_view pin);

// The role PINs of a hub, stored as Argon2id hashes (libsodium, interactive limits) in one file
// of the state folder, mode 0600, replaced whole and durably on each change. Thread-safe.
class Pins {
public:
    // A missing file is a hub with no PIN yet. Null, with the reason, when the file is there but
    // cannot be read or is not ours.
    static std::unique_ptr<Pins> open(const std::filesystem::path& file,
                                      std::string* error = nullptr);

    // Refuses a PIN that is not valid or that the other role already has (a login could not
    // tell the two apart). The file is unchanged when this fails.
    bool setPin(Role role, const std::string& pin, std::string* error = nullptr);

    // The role whose PIN this is. Slow on purpose (one hash check per role, always both).
    std::optional<Role> check(const std::string& pin) const;
    bool hasPin(Role role) const;

private:
    explicit Pins(std::filesystem::path file);

    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    std::array<std::string, 2> m_hashes; // by Role; "" when unset
};

} // namespace kesmo
