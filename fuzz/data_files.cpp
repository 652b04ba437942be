// Fuzzes the readers of the simulated phone's files in the data directory,
// the preferences and the cloud-anchor store: whatever a damaged file holds,
// it reads without a crash, and what was read survives a write and a
// re-read (writing it again gives the same bytes).
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/sim/sim_ar_cloud.h"
#include "platform/sim/sim_phone.h"
#include "support/fuzz_app.h"

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    static const std::string dir = fuzz::TemporaryDirectory("vesk-fuzz-files-", /*inMemory=*/true);
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string prefs = dir + "/preferences.json";
    static Log log;
    if (!ReplaceFile(prefs, input)) fuzz::Fail("cannot write the input");
    {
        FilePreferences p(prefs, log);
        p.Save();
    }
    const std::string once = Read(prefs);
    {
        FilePreferences p(prefs, log);
        p.Save();
    }
    if (Read(prefs) != once) fuzz::Fail("preferences changed on a second write: " + once);

    const std::string store = dir + "/sim_cloud_anchors.json";
    if (!ReplaceFile(store, input)) fuzz::Fail("cannot write the input");
    SimCloudAnchorStore first(store, log);
    first.Load();
    if (!first.Save()) fuzz::Fail("cannot write the store");
    const std::string written = Read(store);
    SimCloudAnchorStore second(store, log);
    second.Load();
    if (second.entries().size() != first.entries().size()) fuzz::Fail("anchors were lost on a write: " + written);
    second.Save();
    if (Read(store) != written) fuzz::Fail("the store changed on a second write: " + written);
    return 0;
}
