/*
 * Turns a StreamSpec, whose defaults describe one complete settings stream, into bytes.
 * BuildStream hands the spec to a StreamBuilder, whose Build appends each part to one buffer in a
 * fixed order: ids and versions, library, class record, member values, end record. The spec is not
 * checked against itself, so counts, ids and names that disagree go out as given, which lets a
 * test break a single field.
 */
#pragma once
// Builds settings streams field by field, so a test can state one
// difference from a well-formed AppData stream: other ids, another member
// order, the address by reference, a wrong kind, a broken length.
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk::test {

// Inline string object; a reference with the object after or before the
// class record; a reference and no object; the null record.
enum class AddressForm { Inline, ReferenceAfter, ReferenceBefore, ReferenceOnly, Null };

struct StreamSpec {
    std::int32_t rootId = 1;
    std::int32_t headerId = -1;
    std::int32_t majorVersion = 1;
    std::int32_t minorVersion = 0;
    std::int32_t libraryId = 2;
    std::string libraryName = "Vesk, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
    std::uint8_t classRecord = 0x05;
    std::optional<std::int32_t> classId;         // default: rootId
    std::optional<std::int32_t> classLibraryId;  // default: libraryId
    std::string className = "AppData";
    // Written as it stands, not counted from names, so the two can be made to disagree.
    std::int32_t memberCount = 3;
    // Also sets the order of the member values, since Value picks what to write by name. The lists
    // kinds and infos do not follow a reordering and have to be changed by hand.
    std::vector<std::string> names = {"kgMaxDistance", "serverIp", "showAck"};
    std::vector<std::uint8_t> kinds = {0, 1, 0};
    std::vector<std::uint8_t> infos = {11, 1};
    float distance = 2.5f;
    std::string address = "http://10.0.0.5:60000";
    // Replaces only the prefix; the characters of address still follow in full.
    std::optional<std::vector<std::uint8_t>> addressLength;  // raw length prefix instead of the real one
    std::uint8_t ackByte = 0;
    AddressForm form = AddressForm::Inline;
    std::int32_t stringId = 3;
    std::optional<std::int32_t> referenceId;  // default: stringId
    std::vector<std::uint8_t> beforeEnd;      // raw records before the end record
    std::vector<std::uint8_t> trailing;       // raw bytes after the end record
};

class StreamBuilder {
public:
    explicit StreamBuilder(const StreamSpec& spec) : spec_(spec) {}

    // Appends to out_ without clearing it, so a builder is good for one stream; a second call
    // would return the first stream with another behind it.
    std::vector<std::uint8_t> Build() {
        Byte(0x00);
        Int32(spec_.rootId);
        Int32(spec_.headerId);
        Int32(spec_.majorVersion);
        Int32(spec_.minorVersion);
        Byte(0x0C);
        Int32(spec_.libraryId);
        String(spec_.libraryName);
        if (spec_.form == AddressForm::ReferenceBefore) StringObject();

        Byte(spec_.classRecord);
        Int32(spec_.classId.value_or(spec_.rootId));
        String(spec_.className);
        Int32(spec_.memberCount);
        for (auto& name : spec_.names) String(name);
        Bytes(spec_.kinds);
        Bytes(spec_.infos);
        Int32(spec_.classLibraryId.value_or(spec_.libraryId));
        for (auto& name : spec_.names) Value(name);

        if (spec_.form == AddressForm::ReferenceAfter) StringObject();
        Bytes(spec_.beforeEnd);
        Byte(0x0B);
        Bytes(spec_.trailing);
        return out_;
    }

private:
    void Byte(std::uint8_t b) { out_.push_back(b); }
    void Bytes(const std::vector<std::uint8_t>& b) { out_.insert(out_.end(), b.begin(), b.end()); }
    // Low byte first, whatever the byte order of the host: 3 gives 03 00 00 00, and -1 gives four
    // bytes of FF.
    void Int32(std::int32_t v) {
        auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    // Seven bits per byte, lowest first; a set high bit says that more follow. 300 gives AC 02:
    // the low seven bits are 2C, the high bit makes AC, and 300 >> 7 is 2. Zero still writes one
    // byte.
    void Length(std::size_t n) {
        while (n >= 0x80) {
            Byte(static_cast<std::uint8_t>(n | 0x80));
            n >>= 7;
        }
        Byte(static_cast<std::uint8_t>(n));
    }
    void String(const std::string& s) {
        Length(s.size());
        out_.insert(out_.end(), s.begin(), s.end());
    }
    void StringObject() {
        Byte(0x06);
        Int32(spec_.stringId);
        if (spec_.addressLength)
            Bytes(*spec_.addressLength);
        else
            Length(spec_.address.size());
        out_.insert(out_.end(), spec_.address.begin(), spec_.address.end());
    }
    void Value(const std::string& name) {
        if (name == "kgMaxDistance") {
            // The bits of the float go out unchanged: 2.5f is 0x40200000, so the bytes are 00 00
            // 20 40.
            Int32(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(spec_.distance)));
        } else if (name == "serverIp") {
            switch (spec_.form) {
                case AddressForm::Inline:
                    StringObject();
                    break;
                case AddressForm::ReferenceAfter:
                case AddressForm::ReferenceBefore:
                case AddressForm::ReferenceOnly:
                    Byte(0x09);
                    // With a referenceId other than stringId the reference no longer names the
                    // object that StringObject writes.
                    Int32(spec_.referenceId.value_or(spec_.stringId));
                    break;
                case AddressForm::Null:
                    Byte(0x0A);
                    break;
            }
        } else {
            Byte(spec_.ackByte);
        }
    }

    // Held by reference, so the spec must outlive the builder; in BuildStream the builder is gone
    // before the call returns.
    const StreamSpec& spec_;
    std::vector<std::uint8_t> out_;
};

inline std::vector<std::uint8_t> BuildStream(const StreamSpec& spec) {
    return StreamBuilder(spec).Build();
}

}  // namespace vesk::test
