// The settings file format: exact bytes of what the app writes, round trips,
// the other forms a conforming writer may use, and malformed streams.
#include "shell/nrbf_app_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "nrbf_stream_builder.h"
#include "platform/engine/deployment_config.h"

namespace vesk {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::AddressForm;
using test::BuildStream;
using test::StreamSpec;

// Builds the value that the encoder is given or the decoder should return, with arguments in the
// order the app writes the members: distance, address, flag. Comparing whole records means that a
// decode which fails, or gets one member wrong, does not match.
AppData Record(float distance, std::string address, bool showAck) {
    AppData data;
    data.kgMaxDistance = distance;
    data.serverIp = std::move(address);
    data.showAck = showAck;
    return data;
}

TEST(NrbfAppData, DefaultRecordWithEmptyAddressIsTheDocumentedLayout) {
    // Integers and the float are little-endian, so id 1 is 01 00 00 00 and 1.0f (0x3F800000) is 00
    // 00 80 3F. A string is its byte length followed by its bytes, with no terminator.
    const Bytes expected = {
        // header: root id 1, header id -1, version 1.0
        0x00,
        0x01,
        0x00,
        0x00,
        0x00,
        0xFF,
        0xFF,
        0xFF,
        0xFF,
        0x01,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        // library 2, "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null" (70 bytes)
        0x0C,
        0x02,
        0x00,
        0x00,
        0x00,
        0x46,
        0x41,
        0x73,
        0x73,
        0x65,
        0x6D,
        0x62,
        0x6C,
        0x79,
        0x2D,
        0x43,
        0x53,
        0x68,
        0x61,
        0x72,
        0x70,
        0x2C,
        0x20,
        0x56,
        0x65,
        0x72,
        0x73,
        0x69,
        0x6F,
        0x6E,
        0x3D,
        0x30,
        0x2E,
        0x30,
        0x2E,
        0x30,
        0x2E,
        0x30,
        0x2C,
        0x20,
        0x43,
        0x75,
        0x6C,
        0x74,
        0x75,
        0x72,
        0x65,
        0x3D,
        0x6E,
        0x65,
        0x75,
        0x74,
        0x72,
        0x61,
        0x6C,
        0x2C,
        0x20,
        0x50,
        0x75,
        0x62,
        0x6C,
        0x69,
        0x63,
        0x4B,
        0x65,
        0x79,
        0x54,
        0x6F,
        0x6B,
        0x65,
        0x6E,
        0x3D,
        0x6E,
        0x75,
        0x6C,
        0x6C,
        // class with members and types: object 1, "AppData", 3 members
        0x05,
        0x01,
        0x00,
        0x00,
        0x00,
        0x07,
        0x41,
        0x70,
        0x70,
        0x44,
        0x61,
        0x74,
        0x61,
        0x03,
        0x00,
        0x00,
        0x00,
        // "kgMaxDistance"
        0x0D,
        0x6B,
        0x67,
        0x4D,
        0x61,
        0x78,
        0x44,
        0x69,
        0x73,
        0x74,
        0x61,
        0x6E,
        0x63,
        0x65,
        // "serverIp"
        0x08,
        0x73,
        0x65,
        0x72,
        0x76,
        0x65,
        0x72,
        0x49,
        0x70,
        // "showAck"
        0x07,
        0x73,
        0x68,
        0x6F,
        0x77,
        0x41,
        0x63,
        0x6B,
        // kinds primitive, string, primitive; additional infos single, boolean; library 2
        0x00,
        0x01,
        0x00,
        0x0B,
        0x01,
        0x02,
        0x00,
        0x00,
        0x00,
        // kgMaxDistance = 1.0f
        0x00,
        0x00,
        0x80,
        0x3F,
        // serverIp: string object 3, length 0
        0x06,
        0x03,
        0x00,
        0x00,
        0x00,
        0x00,
        // showAck = true, end
        0x01,
        0x0B,
    };
    AppData data;
    // Only the address is set; the distance of 1.0 and the true flag in the bytes are AppData's
    // own defaults.
    data.serverIp = "";
    // Encoder and decoder are each held to the literal bytes, which catches a mistake that both
    // share and that a round trip would let through.
    EXPECT_EQ(EncodeAppData(data), expected);
    EXPECT_EQ(DecodeAppData(expected), data);
}

TEST(NrbfAppData, NewRecordTakesTheDeploymentServerAddress) {
    DeploymentConfig config;
    config.storyServerUrl = "http://192.168.1.20:60000";
    // Only the address comes from the deployment values; distance and flag keep their defaults.
    AppData data = AppData::Defaults(config);
    EXPECT_EQ(data.kgMaxDistance, 1.0f);
    EXPECT_EQ(data.serverIp, "http://192.168.1.20:60000");
    EXPECT_TRUE(data.showAck);
}

TEST(NrbfAppData, RoundTrips) {
    // 7 + 200 + 14 = 221 bytes, more than the 127 that fit a one-byte length, so this case also
    // takes the two-byte prefix through both directions.
    const std::string longAddress = "http://" + std::string(200, 'a') + ".example:60000";
    // The unicode address mixes characters of two, three and four UTF-8 bytes. Its c is written as
    // \x63 because a plain c after \xBC would be read as one more hex digit of that escape.
    struct Case {
        const char* name;
        AppData data;
    } cases[] = {
        {"defaults", AppData{}},
        {"2.5 km", Record(2.5f, "http://127.0.0.1:60000", true)},
        {"panel hidden", Record(1.0f, "http://127.0.0.1:60000", false)},
        {"unicode address", Record(0.25f, "http://b\xC3\xBC\x63her.example/\xE6\x97\xA5\xF0\x9F\x93\x96", true)},
        {"empty address", Record(1.0f, "", true)},
        {"long address", Record(10.0f, longAddress, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = EncodeAppData(c.data);
        EXPECT_EQ(DecodeAppData(bytes), c.data);
    }
}

// Where the address value starts: after the float that follows the class record.
std::size_t AddressOffset(const Bytes& file, float distance) {
    // The cast keeps the float's bit pattern, and the shifts lay it out lowest byte first whatever
    // the machine's byte order. For 3.0f (0x40400000) the pattern is 00 00 40 40 06; the 06 that
    // starts a string object is included to make a chance match less likely.
    const auto bits = std::bit_cast<std::uint32_t>(distance);
    const Bytes pattern = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                           static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24), 0x06};
    auto it = std::search(file.begin(), file.end(), pattern.begin(), pattern.end());
    // Skips the four float bytes, so the result is the index of the 06. If nothing matches, it is
    // the file size plus 4, which the callers' ASSERT_LT turns into a failure before any byte is
    // read.
    return static_cast<std::size_t>(it - file.begin()) + 4;
}

TEST(NrbfAppData, EmptyAddressIsAnEmptyStringObjectNotNull) {
    auto bytes = EncodeAppData(Record(3.0f, "", true));
    auto at = AddressOffset(bytes, 3.0f);
    ASSERT_LT(at + 6, bytes.size());
    // Record type 06, object id 3 in four bytes, then a length of 0.
    EXPECT_EQ(Bytes(bytes.begin() + at, bytes.begin() + at + 6), (Bytes{0x06, 0x03, 0x00, 0x00, 0x00, 0x00}));
}

TEST(NrbfAppData, AddressOfAtLeast128BytesHasATwoByteLength) {
    const std::string address(200, 'x');
    auto bytes = EncodeAppData(Record(3.0f, address, true));
    auto at = AddressOffset(bytes, 3.0f);
    ASSERT_LT(at + 8, bytes.size());
    // The length follows the type byte and the four id bytes, hence at + 5. Each length byte holds
    // seven bits, lowest first, with the top bit set while more follow: 0x48 + (1 << 7) = 72 + 128
    // = 200.
    EXPECT_EQ(bytes[at + 5], 0xC8);  // 200 = 0x48 | continuation, then 1
    EXPECT_EQ(bytes[at + 6], 0x01);
    // Type, id and the two length bytes make 7; after the address come the flag and the end
    // record, one byte each.
    EXPECT_EQ(bytes.size(), at + 7 + address.size() + 2);
}

TEST(NrbfAppData, ReadsOtherFormsOfTheSameRecord) {
    // Must equal what an unchanged StreamSpec describes, as the first case checks; the cases that
    // follow alter the form and mostly keep this meaning.
    const AppData expected = Record(2.5f, "http://10.0.0.5:60000", false);
    struct Case {
        const char* name;
        std::function<void(StreamSpec&)> change;
        AppData want;
    } cases[] = {
        {"as built", [](StreamSpec&) {}, expected},
        {"other ids",
         [](StreamSpec& s) {
             s.rootId = 900;
             s.libraryId = 77;
             // The largest id a signed 32-bit field can hold. Ids need not be small or
             // consecutive, only consistent within the stream.
             s.stringId = 0x7FFFFFFF;
         },
         expected},
        {"empty library name", [](StreamSpec& s) { s.libraryName = ""; }, expected},
        {"any header id", [](StreamSpec& s) { s.headerId = 0; }, expected},
        {"members in another order",
         [](StreamSpec& s) {
             s.names = {"showAck", "serverIp", "kgMaxDistance"};
             // Additional infos are listed for the primitive members only, in member order. The
             // string stays in the middle, so swapping the outer two names means swapping boolean
             // (1) and single (11) as well.
             s.infos = {1, 11};
         },
         expected},
        {"address by reference, object after the class",
         [](StreamSpec& s) {
             s.form = AddressForm::ReferenceAfter;
             s.stringId = 5;
         },
         expected},
        {"address by reference, object before the class",
         [](StreamSpec& s) {
             s.form = AddressForm::ReferenceBefore;
             s.stringId = 5;
         },
         expected},
        {"null address reads as empty", [](StreamSpec& s) { s.form = AddressForm::Null; }, Record(2.5f, "", false)},
        {"overlong length prefix",
         [](StreamSpec& s) {
             // The default address has 21 bytes, 0x15. The prefix gives 0x15 with the continuation
             // bit, then two groups of zero, which is still 21. Padding like this is accepted, but
             // a six-byte prefix of the same value is refused among the malformed cases.
             s.addressLength = Bytes{0x95, 0x80, 0x00};
         },
         expected},
        {"another library record after the class",
         [](StreamSpec& s) { s.beforeEnd = {0x0C, 0x09, 0x00, 0x00, 0x00, 0x01, 0x58}; }, expected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new spec for each case, so that no change carries over to the next.
        StreamSpec spec;
        c.change(spec);
        EXPECT_EQ(DecodeAppData(BuildStream(spec)), c.want);
    }
}

TEST(NrbfAppData, RejectsEveryTruncation) {
    StreamSpec byReference;
    // Covers cuts among the records after the class, where the address is still an unresolved
    // reference.
    byReference.form = AddressForm::ReferenceAfter;
    for (const Bytes& file : {EncodeAppData(AppData{}), BuildStream(byReference)}) {
        // The whole file has to decode first; otherwise the failures below would prove nothing
        // about the cut.
        ASSERT_TRUE(DecodeAppData(file));
        // Runs from the empty input to the file without its last byte, the end record. In that
        // longest prefix all three values are present, and it must still be refused.
        for (std::size_t n = 0; n < file.size(); ++n) {
            EXPECT_FALSE(DecodeAppData(std::span(file).first(n))) << "first " << n << " bytes";
        }
    }
}

TEST(NrbfAppData, RejectsMalformedStreams) {
    // Each case makes one departure from a stream that decodes, so a refusal points at that rule.
    // Among the UTF-8 cases, C3 28 lacks a continuation byte, ED A0 80 encodes the surrogate
    // U+D800, C0 AF is a two-byte form of the one-byte slash, and E6 97 lacks its third byte.
    struct Case {
        const char* name;
        std::function<void(StreamSpec&)> change;
    } cases[] = {
        {"version 2.0", [](StreamSpec& s) { s.majorVersion = 2; }},
        {"version 1.1", [](StreamSpec& s) { s.minorVersion = 1; }},
        {"root id 0", [](StreamSpec& s) { s.rootId = 0; }},
        {"negative root id", [](StreamSpec& s) { s.rootId = -1; }},
        {"class is not the root", [](StreamSpec& s) { s.classId = 4; }},
        {"system class record", [](StreamSpec& s) { s.classRecord = 0x04; }},
        {"class without types", [](StreamSpec& s) { s.classRecord = 0x03; }},
        {"class with id", [](StreamSpec& s) { s.classRecord = 0x01; }},
        {"another class name", [](StreamSpec& s) { s.className = "AppSettings"; }},
        {"namespaced class name", [](StreamSpec& s) { s.className = "Vesk.AppData"; }},
        {"member count 2", [](StreamSpec& s) { s.memberCount = 2; }},
        {"member count 4", [](StreamSpec& s) { s.memberCount = 4; }},
        {"member count -1", [](StreamSpec& s) { s.memberCount = -1; }},
        {"misspelt member", [](StreamSpec& s) { s.names[0] = "kgMaxDistanc"; }},
        {"member name case", [](StreamSpec& s) { s.names[1] = "ServerIp"; }},
        {"member twice", [](StreamSpec& s) { s.names[2] = "kgMaxDistance"; }},
        {"address as primitive",
         [](StreamSpec& s) {
             s.kinds = {0, 0, 0};
             // With three primitive kinds the infos need three entries, so the lists agree and the
             // address's type is what is wrong.
             s.infos = {11, 18, 1};
         }},
        {"distance as string",
         [](StreamSpec& s) {
             s.kinds = {1, 1, 0};
             // Only the flag is still primitive here, so a single info remains.
             s.infos = {1};
         }},
        {"address as object",
         [](StreamSpec& s) {
             // Neither a string nor an object takes an additional info, so the two existing infos
             // still fit.
             s.kinds = {0, 2, 0};
         }},
        {"distance as double",
         [](StreamSpec& s) {
             s.infos = {6, 1};
         }},
        {"flag as byte",
         [](StreamSpec& s) {
             s.infos = {11, 2};
         }},
        {"infos swapped",
         [](StreamSpec& s) {
             // The same infos are valid when the names are reordered too; here the distance still
             // comes first and would be typed as a boolean.
             s.infos = {1, 11};
         }},
        {"unknown library", [](StreamSpec& s) { s.classLibraryId = 5; }},
        {"library id 0", [](StreamSpec& s) { s.libraryId = 0; }},
        {"negative library id", [](StreamSpec& s) { s.libraryId = -2; }},
        {"string id 0", [](StreamSpec& s) { s.stringId = 0; }},
        {"string id is the root's", [](StreamSpec& s) { s.stringId = 1; }},
        {"reference to nothing",
         [](StreamSpec& s) {
             s.form = AddressForm::ReferenceAfter;
             // The string object keeps its own id, so the reference to 8 finds no object.
             s.referenceId = 8;
         }},
        {"reference to the class",
         [](StreamSpec& s) {
             s.form = AddressForm::ReferenceAfter;
             // The string object takes the id of the class, so the address reference points to the
             // record that contains it.
             s.stringId = 1;
         }},
        {"reference without any string object", [](StreamSpec& s) { s.form = AddressForm::ReferenceOnly; }},
        {"unreferenced string object", [](StreamSpec& s) { s.beforeEnd = {0x06, 0x04, 0x00, 0x00, 0x00, 0x01, 0x41}; }},
        {"second string object for a reference",
         [](StreamSpec& s) {
             s.form = AddressForm::ReferenceAfter;
             // String object 4 with the text A. The reference is already satisfied by the first
             // string object, so this one is left over.
             s.beforeEnd = {0x06, 0x04, 0x00, 0x00, 0x00, 0x01, 0x41};
         }},
        {"second class record",
         [](StreamSpec& s) {
             // The app's own class record and values: after header (17) and library (76), before the end.
             auto file = EncodeAppData(AppData{});
             // The library record is 1 + 4 + 1 + 70 = 76 bytes, which puts the class at 17 + 76 =
             // 93. The last byte is dropped because it is the end record, and reading would stop
             // there before the stream's own end.
             s.beforeEnd.assign(file.begin() + 93, file.end() - 1);
         }},
        {"duplicate library id", [](StreamSpec& s) { s.beforeEnd = {0x0C, 0x02, 0x00, 0x00, 0x00, 0x00}; }},
        {"negative length prefix",
         [](StreamSpec& s) {
             // Four groups of seven ones and then 0xF << 28 give 0xFFFFFFFF, which is -1 as a
             // signed 32-bit length.
             s.addressLength = Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
         }},
        {"length 2^31",
         [](StreamSpec& s) {
             // Four empty groups and 8 << 28 make 2^31, one more than a signed 32-bit length can
             // hold.
             s.addressLength = Bytes{0x80, 0x80, 0x80, 0x80, 0x08};
         }},
        {"largest length, beyond the file",
         [](StreamSpec& s) {
             // 2^31 - 1 is valid as a number, so it has to be refused against the bytes that
             // remain. Adding it to a 32-bit position could overflow, so the comparison matters
             // more than the sum.
             s.addressLength = Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x07};
         }},
        {"length one past the file",
         [](StreamSpec& s) {
             s.address = std::string(60, 'a');
             // After the length there are 60 address bytes, the flag and the end record, 62 in
             // all, so 63 reaches one byte past the file.
             s.addressLength = Bytes{63};
         }},
        {"length swallowing the end",
         [](StreamSpec& s) {
             s.address = std::string(60, 'a');
             // 62 bytes do exist, but they include the flag and the end record, so nothing is left
             // for the last member.
             s.addressLength = Bytes{62};
         }},
        {"six-byte length of the right value",
         [](StreamSpec& s) { s.addressLength = Bytes{0x95, 0x80, 0x80, 0x80, 0x80, 0x00}; }},
        {"flag byte 2", [](StreamSpec& s) { s.ackByte = 2; }},
        {"invalid UTF-8", [](StreamSpec& s) { s.address = "http://\xC3\x28"; }},
        {"UTF-8 surrogate", [](StreamSpec& s) { s.address = "http://\xED\xA0\x80"; }},
        {"overlong UTF-8", [](StreamSpec& s) { s.address = "http://\xC0\xAF"; }},
        {"UTF-8 cut short", [](StreamSpec& s) { s.address = "http://\xE6\x97"; }},
        {"unknown record", [](StreamSpec& s) { s.beforeEnd = {0x11}; }},
        {"trailing byte", [](StreamSpec& s) { s.trailing = {0x00}; }},
        {"trailing stream", [](StreamSpec& s) { s.trailing = EncodeAppData(AppData{}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamSpec spec;
        c.change(spec);
        EXPECT_FALSE(DecodeAppData(BuildStream(spec)));
    }
}

TEST(NrbfAppData, RejectsStreamsWithoutTheRecord) {
    // The 17 header bytes: record type 0, root id 1, header id -1, version 1 and 0.
    const Bytes header = {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                          0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    Bytes onlyHeader = header;
    onlyHeader.push_back(0x0B);
    Bytes headerAndLibrary = header;
    // Library 2 with an empty name, then the end. An empty name is accepted elsewhere, so the
    // missing class is the reason for the refusal.
    headerAndLibrary.insert(headerAndLibrary.end(), {0x0C, 0x02, 0x00, 0x00, 0x00, 0x00, 0x0B});
    Bytes noHeader = EncodeAppData(AppData{});
    // Leaves a stream that starts with the library record and is otherwise complete.
    noHeader.erase(noHeader.begin(), noHeader.begin() + 17);
    Bytes nullRun = EncodeAppData(Record(1.0f, "", true));
    // Replace the empty string object (06 03 00 00 00 00) by a run of one null (0D 01).
    auto at = AddressOffset(nullRun, 1.0f);
    // Erasing moves the following bytes down to the same offset, so the insertion can use it
    // again. The iterators are taken anew from begin() because the erase invalidates the earlier
    // ones.
    nullRun.erase(nullRun.begin() + static_cast<std::ptrdiff_t>(at),
                  nullRun.begin() + static_cast<std::ptrdiff_t>(at) + 6);
    nullRun.insert(nullRun.begin() + static_cast<std::ptrdiff_t>(at), {0x0D, 0x01});

    // A single null record for the address reads as empty, but the run form is refused. The 300
    // zero bytes begin like a header, but with root id 0; the 300 bytes of 0xFF do not even begin
    // with the header's record type.
    for (const Bytes& file :
         {Bytes{}, onlyHeader, headerAndLibrary, noHeader, nullRun, Bytes(300, 0x00), Bytes(300, 0xFF)}) {
        EXPECT_FALSE(DecodeAppData(file));
    }
}

}  // namespace
}  // namespace vesk
