#include "tools/kesmo-cli/TraceRelay.h"

namespace kesmo::cli {

// The relay hands the transport a pseudo-terminal, which Windows does not have.
TraceRelay::~TraceRelay() = default;

bool TraceRelay::start(const std::string&, std::string& error) {
    error = "--trace needs a pseudo-terminal, which this system does not have";
    return false;
}

} // namespace kesmo::cli
