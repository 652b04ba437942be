#include "shell/nrbf_app_data.h"

#include <array>
#include <bit>
#include <cstring>
#include <string>

namespace vesk {
namespace {

// Record types of the format that one AppData record uses.
enum RecordType : std::uint8_t {
    kHeader = 0x00,
    kClassWithMembersAndTypes = 0x05,
    kObjectString = 0x06,
    kMemberReference = 0x09,
    kObjectNull = 0x0A,
    kMessageEnd = 0x0B,
    kLibrary = 0x0C,
};

// Member kinds (BinaryTypeEnum) and primitive types (PrimitiveTypeEnum).
constexpr std::uint8_t kKindPrimitive = 0;
constexpr std::uint8_t kKindString = 1;
constexpr std::uint8_t kPrimitiveBoolean = 1;
constexpr std::uint8_t kPrimitiveSingle = 11;

constexpr std::int32_t kRootId = 1;
constexpr std::int32_t kLibraryId = 2;
constexpr std::int32_t kAddressId = 3;

constexpr std::string_view kClassName = "AppData";

// The members in declaration order, which is also the order the app writes.
enum Member { kDistance, kAddress, kShowAck, kMemberCount };
constexpr std::array<std::string_view, kMemberCount> kMemberNames = {"kgMaxDistance", "serverIp", "showAck"};
constexpr std::array<std::uint8_t, kMemberCount> kMemberKinds = {kKindPrimitive, kKindString, kKindPrimitive};
constexpr std::array<std::uint8_t, kMemberCount> kMemberPrimitives = {kPrimitiveSingle, 0, kPrimitiveBoolean};

// A conforming writer emits one library for one class; a few more are
// tolerated, a stream of thousands is not a settings file.
constexpr std::size_t kMaxLibraries = 8;

class Writer {
public:
    void Byte(std::uint8_t b) { out_.push_back(b); }
    void Int32(std::int32_t v) {
        auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    void Single(float f) { Int32(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(f))); }
    // Length in bytes as 7-bit groups, least significant first, then the bytes.
    void String(std::string_view s) {
        auto length = static_cast<std::uint32_t>(s.size());
        while (length >= 0x80) {
            out_.push_back(static_cast<std::uint8_t>(length | 0x80));
            length >>= 7;
        }
        out_.push_back(static_cast<std::uint8_t>(length));
        out_.insert(out_.end(), s.begin(), s.end());
    }
    std::vector<std::uint8_t> Take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
};

bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, cp = c & 0x07;
        } else {
            return false;  // continuation byte, overlong lead 0xC0/0xC1, or beyond U+10FFFF
        }
        if (s.size() - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;  // surrogates are not characters
        i += extra + 1;
    }
    return true;
}

// Reads the stream front to back. Every read checks the bytes that are left,
// so a length or count from the file never sizes anything on its own.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool AtEnd() const { return pos_ == bytes_.size(); }

    bool Byte(std::uint8_t& out) {
        if (pos_ >= bytes_.size()) return false;
        out = bytes_[pos_++];
        return true;
    }
    bool Int32(std::int32_t& out) {
        if (bytes_.size() - pos_ < 4) return false;
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= std::uint32_t{bytes_[pos_ + i]} << (8 * i);
        pos_ += 4;
        out = static_cast<std::int32_t>(u);
        return true;
    }
    bool PositiveId(std::int32_t& out) { return Int32(out) && out > 0; }
    bool Single(float& out) {
        std::int32_t bits;
        if (!Int32(bits)) return false;
        out = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        return true;
    }
    // Length-prefixed UTF-8 text: a 1 to 5 byte length of 0..2^31-1 that
    // must fit in the bytes left.
    bool String(std::string& out) {
        std::uint64_t length = 0;
        for (int i = 0;; ++i) {
            std::uint8_t b;
            if (!Byte(b)) return false;
            length |= std::uint64_t{b & 0x7Fu} << (7 * i);
            if (!(b & 0x80)) break;
            if (i == 4) return false;  // a sixth byte would be needed
        }
        if (length > 0x7FFFFFFF || length > bytes_.size() - pos_) return false;
        std::string_view text(reinterpret_cast<const char*>(bytes_.data() + pos_), static_cast<std::size_t>(length));
        if (!IsValidUtf8(text)) return false;
        out.assign(text);
        pos_ += static_cast<std::size_t>(length);
        return true;
    }
    bool Expect(std::int32_t expected) {
        std::int32_t v;
        return Int32(v) && v == expected;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// What the stream has said so far.
struct Decoded {
    std::int32_t rootId = 0;
    std::vector<std::int32_t> libraryIds;
    bool haveClass = false;
    AppData data;
    std::int32_t addressRef = 0;  // id of a string object the address refers to, 0 for none
    bool haveTopString = false;   // a string object outside the class record
    std::int32_t topStringId = 0;
    std::string topString;
};

bool HasLibrary(const Decoded& d, std::int32_t id) {
    for (auto known : d.libraryIds)
        if (known == id) return true;
    return false;
}

bool ReadLibrary(Reader& r, Decoded& d) {
    std::int32_t id;
    std::string name;  // names the declaring code library; its value does not matter
    if (!r.PositiveId(id) || !r.String(name)) return false;
    if (HasLibrary(d, id) || d.libraryIds.size() >= kMaxLibraries) return false;
    d.libraryIds.push_back(id);
    return true;
}

// The address member's value: a string object, a reference to one, or null.
bool ReadAddress(Reader& r, Decoded& d) {
    std::uint8_t type;
    if (!r.Byte(type)) return false;
    std::int32_t id;
    switch (type) {
        case kObjectString:
            return r.PositiveId(id) && id != d.rootId && r.String(d.data.serverIp);
        case kMemberReference:
            if (!r.PositiveId(id) || id == d.rootId) return false;
            d.addressRef = id;
            return true;
        case kObjectNull:
            d.data.serverIp.clear();  // the record holds no text
            return true;
        default:
            return false;
    }
}

bool ReadClass(Reader& r, Decoded& d) {
    std::string name;
    if (d.haveClass || !r.Expect(d.rootId) || !r.String(name) || name != kClassName) return false;
    if (!r.Expect(kMemberCount)) return false;

    // Stream position -> member, matched by name, each exactly once.
    std::array<Member, kMemberCount> order{};
    std::array<bool, kMemberCount> seen{};
    for (auto& member : order) {
        if (!r.String(name)) return false;
        int index = 0;
        while (index < kMemberCount && kMemberNames[index] != name) ++index;
        if (index == kMemberCount || seen[index]) return false;
        seen[index] = true;
        member = static_cast<Member>(index);
    }
    for (Member member : order) {
        std::uint8_t kind;
        if (!r.Byte(kind) || kind != kMemberKinds[member]) return false;
    }
    // Additional info: one primitive type per primitive member, none for the string.
    for (Member member : order) {
        if (kMemberKinds[member] != kKindPrimitive) continue;
        std::uint8_t primitive;
        if (!r.Byte(primitive) || primitive != kMemberPrimitives[member]) return false;
    }
    std::int32_t libraryId;
    if (!r.Int32(libraryId) || !HasLibrary(d, libraryId)) return false;

    for (Member member : order) {
        switch (member) {
            case kDistance:
                if (!r.Single(d.data.kgMaxDistance)) return false;
                break;
            case kAddress:
                if (!ReadAddress(r, d)) return false;
                break;
            case kShowAck: {
                std::uint8_t b;
                if (!r.Byte(b) || b > 1) return false;
                d.data.showAck = b == 1;
                break;
            }
            case kMemberCount:
                return false;
        }
    }
    d.haveClass = true;
    return true;
}

bool ReadTopString(Reader& r, Decoded& d) {
    if (d.haveTopString) return false;  // only the address can refer to one
    if (!r.PositiveId(d.topStringId) || !r.String(d.topString)) return false;
    d.haveTopString = true;
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeAppData(const AppData& data) {
    Writer w;
    w.Byte(kHeader);
    w.Int32(kRootId);
    w.Int32(-1);  // header id
    w.Int32(1);   // major version
    w.Int32(0);   // minor version

    w.Byte(kLibrary);
    w.Int32(kLibraryId);
    w.String(kAppDataLibraryName);

    w.Byte(kClassWithMembersAndTypes);
    w.Int32(kRootId);
    w.String(kClassName);
    w.Int32(kMemberCount);
    for (auto name : kMemberNames) w.String(name);
    for (auto kind : kMemberKinds) w.Byte(kind);
    for (int m = 0; m < kMemberCount; ++m)
        if (kMemberKinds[m] == kKindPrimitive) w.Byte(kMemberPrimitives[m]);
    w.Int32(kLibraryId);

    w.Single(data.kgMaxDistance);
    w.Byte(kObjectString);  // an empty address is an empty string, not null
    w.Int32(kAddressId);
    w.String(data.serverIp);
    w.Byte(data.showAck ? 1 : 0);

    w.Byte(kMessageEnd);
    return w.Take();
}

std::optional<AppData> DecodeAppData(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    Decoded d;
    std::uint8_t type;
    std::int32_t headerId;
    if (!r.Byte(type) || type != kHeader || !r.PositiveId(d.rootId) || !r.Int32(headerId)) return std::nullopt;
    if (!r.Expect(1) || !r.Expect(0)) return std::nullopt;  // format version 1.0

    for (;;) {
        if (!r.Byte(type)) return std::nullopt;
        bool ok = false;
        switch (type) {
            case kLibrary:
                ok = ReadLibrary(r, d);
                break;
            case kClassWithMembersAndTypes:
                ok = ReadClass(r, d);
                break;
            case kObjectString:
                ok = ReadTopString(r, d);
                break;
            case kMessageEnd:
                ok = true;
                break;
            default:
                ok = false;
                break;
        }
        if (!ok) return std::nullopt;
        if (type == kMessageEnd) break;
    }
    if (!r.AtEnd() || !d.haveClass) return std::nullopt;

    // A string object outside the class must be the one the address refers
    // to; a reference must find its object.
    if (d.addressRef != 0) {
        if (!d.haveTopString || d.topStringId != d.addressRef) return std::nullopt;
        d.data.serverIp = std::move(d.topString);
    } else if (d.haveTopString) {
        return std::nullopt;
    }
    return d.data;
}

}  // namespace vesk
