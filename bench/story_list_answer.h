#pragma once
// The story list answer the benchmarks read: shaped like the story server's
// with populate=*, 50 stories (bench_story_parse, bench_story_list_read and,
// through the latter's --write-answer, the browser's reading of the same text).
#include <string>

#include "platform/net/json_util.h"

namespace vesk::bench {

// A list answer shaped like the story server's with populate=*: 50 stories,
// each with three pictures (with their thumbnail and small formats), a video
// on every third, the author, and the paging block.
inline std::string StoryListAnswer() {
    using vesk::Json;
    auto media = [](int story, int index, const char* ext) {
        const std::string name = "story" + std::to_string(story) + "_" + std::to_string(index);
        Json m;
        m["id"] = story * 10 + index;
        auto& a = m["attributes"];
        a["name"] = name + "." + ext;
        a["alternativeText"] = nullptr;
        a["caption"] = nullptr;
        a["width"] = 640;
        a["height"] = 480;
        for (const char* format : {"thumbnail", "small"}) {
            auto& f = a["formats"][format];
            f["name"] = std::string(format) + "_" + name + "." + ext;
            f["hash"] = std::string(format) + "_" + name + "_4f1c2a";
            f["ext"] = std::string(".") + ext;
            f["mime"] = std::string("image/") + ext;
            f["width"] = 208;
            f["height"] = 156;
            f["size"] = 7.42;
            f["url"] = "/uploads/" + std::string(format) + "_" + name + "_4f1c2a." + ext;
        }
        a["hash"] = name + "_4f1c2a";
        a["ext"] = std::string(".") + ext;
        a["mime"] = std::string("image/") + ext;
        a["size"] = 41.87;
        a["url"] = "/uploads/" + name + "_4f1c2a." + ext;
        a["provider"] = "local";
        a["createdAt"] = "2024-05-01T10:00:00.000Z";
        a["updatedAt"] = "2024-05-01T10:00:00.000Z";
        return m;
    };
    Json list;
    list["data"] = Json::array();
    for (int i = 50; i >= 1; --i) {
        Json e;
        e["id"] = i;
        auto& a = e["attributes"];
        a["title"] = "Story number " + std::to_string(i);
        a["content"] = "<p>The <b>story</b> of place " + std::to_string(i) +
                       ", told in a few sentences with some markup &amp; an address.</p><p>Via Roma " +
                       std::to_string(i) + "<br>Old town</p>";
        a["latitude"] = 44.39 + i * 0.0001;
        a["longitude"] = 8.98 - i * 0.0001;
        a["altitude"] = 12;
        a["anchor_id"] = i % 4 == 0 ? "ua-4f1c2a9be3d0" : "0";
        a["tag"] = "place";
        a["link"] = "https://example.org/vesk/" + std::to_string(i);
        a["isPublished"] = true;
        a["object_transform"] = Json::parse(R"([{"x":0,"y":0,"z":1}])");
        a["createdAt"] = "2024-05-01T10:00:00.000Z";
        a["updatedAt"] = "2024-05-01T10:00:00.000Z";
        a["cover_image"]["data"] = Json::array({media(i, 1, "jpg"), media(i, 2, "jpg"), media(i, 3, "png")});
        a["video"]["data"] = i % 3 == 0 ? Json::array({media(i, 9, "mp4")}) : Json(nullptr);
        a["user"]["data"]["id"] = 1;
        a["user"]["data"]["attributes"]["username"] = "curator";
        list["data"].push_back(std::move(e));
    }
    list["meta"]["pagination"] = Json::parse(R"({"page":1,"pageSize":50,"pageCount":1,"total":50})");
    return vesk::JsonDumpCompact(list);
}

}  // namespace vesk::bench
