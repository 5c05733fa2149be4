#pragma once

#include <string>
#include <vector>

// What the user reads about where the editor is connected and why a port did not open.
namespace kesmo {

enum class PortFailure {
    NoAnswer,     // opened, but no device answered the identity query
    Busy,         // another program holds the port
    NoPermission, // the user may not open it
    Missing,      // no such port
    Other,
    // Network addresses
    BadAddress,      // malformed; the detail says how
    UnknownHost,     // the host name does not resolve
    Refused,         // nobody listens there
    NoAnswerInTime,  // no connection within the connect time-out
    ClosedAtOnce,    // the server closed the connection as it was made
    SettingsRefused, // the server set the line otherwise; the detail is its line ("9600 8N1")
};

struct PortAttempt {
    std::string port;
    PortFailure why = PortFailure::Other;
    int error = 0;      // the errno of a failed open
    std::string detail; // BadAddress and SettingsRefused: what the reason names
};

// Why an open that failed with this errno failed.
PortFailure portFailureOf(int error);
// The same for the port it was: a network address's errors are those of its connection.
PortFailure portFailureOf(int error, const std::string& port);
// Whether the failure is one of a network address's connection.
bool isNetworkFailure(PortFailure why);
// The port and why it failed, one line: "tcp://10.0.0.2:4001: the connection was refused."
std::string attemptText(const PortAttempt& attempt, int languageFlag);
// The port as the user knows it: "ttyUSB0" for "/dev/ttyUSB0", other text as it stands.
std::string portDisplayName(const std::string& port);
// "Unable to Open Device!", then one line per port tried saying why it failed, with the fix
// where the user can apply one.
std::string connectFailureText(const std::vector<PortAttempt>& attempts, int languageFlag);
// "The link to ttyUSB0 was lost."
std::string linkLostText(const std::string& port, int languageFlag);
// "Kesmo — 1:MODE 1 — ttyUSB0", or "Kesmo — Off Line" without a port.
std::string windowTitleText(const std::string& program, const std::string& port);

} // namespace kesmo
