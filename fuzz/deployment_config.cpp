// Fuzzes the deployment configuration's reader. Whatever the file holds, an
// error names the file and one of a few fixed faults, never a value of the
// file (which may be the password).
#include "platform/engine/deployment_config.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "support/fuzz_app.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    auto config = ParseDeploymentConfig(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
    if (config) return 0;
    const std::string& error = config.error();
    const std::string prefix = "deployment config fuzz.json: ";
    const std::string fault = error.starts_with(prefix) ? error.substr(prefix.size()) : "";
    if (fault != "not valid JSON" && fault != "top level is not an object" &&
        fault != "\"story_server_url\" is not a string" && fault != "\"story_username\" is not a string" &&
        fault != "\"story_password\" is not a string")
        fuzz::Fail("an error text other than the fixed ones: " + error);
    return 0;
}
