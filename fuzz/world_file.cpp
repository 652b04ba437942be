// Fuzzes the simulated AR world's file: a world that reads must also start
// (planes, feature points, the session, anchors' store name) and run.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sim/sim_ar_world.h"
#include "platform/sim/sim_ar_world_file.h"
#include "support/fuzz_app.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    auto desc = ParseSimARWorld(std::string_view(reinterpret_cast<const char*>(data), size), "world.json");
    if (!desc) {
        if (desc.error().find("world.json") == std::string::npos)
            fuzz::Fail("an error that does not name the file: " + desc.error());
        return 0;
    }
    if (desc->cloudStoreFile.find('/') != std::string::npos) fuzz::Fail("a store file outside the data directory");
    SimARWorld world(std::move(*desc), nullptr);
    for (int i = 0; i < 3; ++i) world.Tick(0.5, 0.5625f);
    return 0;
}
