/*
 * Collects named values and turns them into a request body and its matching Content-Type, as
 * percent-encoded pairs or as multipart parts. Adding a part checks its bytes against the boundary
 * and may replace that boundary, so the type and the body must both be taken after the last part
 * is added, or they can disagree. The body comes either as one string or as a list of pieces read
 * by offset, which leaves shared data in place. Both multipart paths use the same part headers and
 * so yield the same bytes.
 */
#include "platform/net/http_form.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace vesk {
namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Part header values are quoted; quotes and line breaks would end the quote or
// the header, so they are escaped the way browsers do.
std::string QuoteHeaderValue(std::string_view value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') {
            out += "%22";
        } else if (c == '\r') {
            out += "%0D";
        } else if (c == '\n') {
            out += "%0A";
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// Content types are tokens; anything that could break the header line goes.
std::string CleanHeaderToken(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c != '\r' && c != '\n') out += c;
    }
    return out;
}

// Each engine draw gives one hex digit from its low four bits. The 20-character prefix and 32
// digits make 52 characters, within the 70 that MIME allows a boundary.
std::string RandomBoundary() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device device;
    std::mt19937_64 engine((static_cast<std::uint64_t>(device()) << 32) ^ device());
    std::string boundary = "----VeskFormBoundary";
    for (int i = 0; i < 32; ++i) boundary += kHex[engine() & 15];
    return boundary;
}

}  // namespace

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // A plain char may be negative for bytes from 0x80 up, and so would be the table index. As
        // unsigned, 0xC3 splits into 12 and 3 and is written as %C3.
        auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

HttpForm::HttpForm() : boundary_(RandomBoundary()) {}

void HttpForm::AddField(std::string name, std::string value) {
    // The check takes views of the strings, so it has to come before they are moved into the part.
    EnsureBoundaryAbsentFrom({name, value});
    parts_.push_back(Part{std::move(name), std::move(value), nullptr, {}, {}, false});
}

void HttpForm::AddBinaryData(std::string fieldName, std::string_view bytes, std::string fileName,
                             std::string mimeType) {
    EnsureBoundaryAbsentFrom({fieldName, bytes, fileName});
    parts_.push_back(
        Part{std::move(fieldName), std::string(bytes), nullptr, std::move(fileName), std::move(mimeType), true});
    multipart_ = true;
}

void HttpForm::AddBinaryData(std::string fieldName, const std::vector<std::uint8_t>& bytes, std::string fileName,
                             std::string mimeType) {
    AddBinaryData(std::move(fieldName), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                  std::move(fileName), std::move(mimeType));
}

void HttpForm::AddBinaryData(std::string fieldName, std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                             std::string fileName, std::string mimeType) {
    // A null pointer becomes an empty vector, so the part is sent without data and the
    // dereferences below are valid.
    if (!bytes) bytes = std::make_shared<const std::vector<std::uint8_t>>();
    EnsureBoundaryAbsentFrom(
        {fieldName, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), fileName});
    parts_.push_back(Part{std::move(fieldName), {}, std::move(bytes), std::move(fileName), std::move(mimeType), true});
    multipart_ = true;
}

std::string_view HttpForm::Part::data() const {
    if (shared) return {reinterpret_cast<const char*>(shared->data()), shared->size()};
    return value;
}

void HttpForm::EnsureBoundaryAbsentFrom(std::initializer_list<std::string_view> pieces) {
    // With 128 random bits a collision takes data made to collide. Only then
    // is a new boundary drawn, which must also miss every part added so far
    // (so the earlier parts are not scanned again for each new one).
    auto in = [](std::string_view data, const std::string& boundary) {
        return data.find(boundary) != std::string_view::npos;
    };
    auto inNew = [&](const std::string& boundary) {
        return std::any_of(pieces.begin(), pieces.end(), [&](std::string_view p) { return in(p, boundary); });
    };
    if (!inNew(boundary_)) return;
    // The new part is not in the list yet, so its pieces are tested apart from the parts already
    // stored.
    auto collides = [&](const std::string& boundary) {
        return inNew(boundary) || std::any_of(parts_.begin(), parts_.end(), [&](const Part& part) {
                   return in(part.name, boundary) || in(part.data(), boundary) || in(part.fileName, boundary);
               });
    };
    do {
        boundary_ = RandomBoundary();
    } while (collides(boundary_));
}

std::string HttpForm::ContentType() const {
    if (!multipart_) return "application/x-www-form-urlencoded";
    return "multipart/form-data; boundary=" + boundary_;
}

std::string HttpForm::Body() const {
    std::string body;
    if (!multipart_) {
        for (const Part& part : parts_) {
            if (!body.empty()) body += '&';
            body += PercentEncode(part.name);
            // Even an empty name and value leave this sign in the body, so a non-empty body above
            // means that a pair came before.
            body += '=';
            body += PercentEncode(part.value);
        }
        return body;
    }
    for (const Part& part : parts_) {
        body += PartHeader(part);
        body += part.data();
        body += "\r\n";
    }
    body += "--" + boundary_ + "--\r\n";
    return body;
}

std::string HttpForm::PartHeader(const Part& part) const {
    std::string header = "--" + boundary_ + "\r\n";
    header += "Content-Disposition: form-data; name=" + QuoteHeaderValue(part.name);
    if (part.binary) {
        header += "; filename=" + QuoteHeaderValue(part.fileName) + "\r\n";
        header += "Content-Type: " + CleanHeaderToken(part.mimeType);
    }
    // Ends the last header line and adds the blank line that separates the headers from the data.
    header += "\r\n\r\n";
    return header;
}

namespace {

// The body as a list of pieces: short strings of its own (part headers,
// line ends, the closing boundary) and views of the form's shared data.
class FormBodySource : public HttpBodySource {
public:
    void AddText(std::string text) {
        // The text gets a heap object of its own because the stored view points into it: a string
        // kept inside the vector could move its characters when the vector grows.
        auto owned = std::make_shared<const std::string>(std::move(text));
        Add(owned, *owned);
    }
    void Add(std::shared_ptr<const void> keep, std::string_view bytes) {
        // Without empty pieces no two starts are equal, which lets Read find a single piece for an
        // offset.
        if (bytes.empty()) return;
        pieces_.push_back({std::move(keep), bytes, size_});
        size_ += bytes.size();
    }

    std::uint64_t size() const override { return size_; }

    // Fills the buffer across piece borders. With pieces of 10, 100 and 2 bytes (starts 0, 10 and
    // 110), reading 6 bytes from offset 105 begins in the second piece with a skip of 95, takes
    // its last 5 bytes, then takes 1 byte from the third. An offset at or past the end lands on
    // the last piece and copies nothing.
    std::size_t Read(std::uint64_t offset, std::span<char> out) const override {
        // The piece holding `offset`: the last one starting at or before it.
        auto it = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                                   [](std::uint64_t o, const Piece& p) { return o < p.start; });
        if (it == pieces_.begin()) return 0;
        --it;
        std::size_t written = 0;
        for (; it != pieces_.end() && written < out.size(); ++it) {
            const std::uint64_t skip = offset + written > it->start ? offset + written - it->start : 0;
            if (skip >= it->bytes.size()) continue;
            const std::size_t n = std::min<std::size_t>(out.size() - written, it->bytes.size() - skip);
            std::memcpy(out.data() + written, it->bytes.data() + skip, n);
            written += n;
        }
        return written;
    }

private:
    struct Piece {
        std::shared_ptr<const void> keep;  // what owns the bytes
        std::string_view bytes;
        std::uint64_t start = 0;  // offset in the body
    };
    std::vector<Piece> pieces_;
    std::uint64_t size_ = 0;
};

}  // namespace

std::shared_ptr<const HttpBodySource> HttpForm::StreamBody() const {
    auto source = std::make_shared<FormBodySource>();
    if (!multipart_) {
        source->AddText(Body());
        return source;
    }
    for (const Part& part : parts_) {
        std::string header = PartHeader(part);
        // Shared data becomes a piece of its own that holds a reference, so the form may be
        // destroyed before the body is sent. Data the part owns is copied together with its header
        // and line end.
        if (part.shared) {
            source->AddText(std::move(header));
            source->Add(part.shared, part.data());
            source->AddText("\r\n");
        } else {
            source->AddText(header + part.value + "\r\n");
        }
    }
    source->AddText("--" + boundary_ + "--\r\n");
    return source;
}

void SetStreamedFormBody(HttpRequest& request, const HttpForm& form) {
    request.body.clear();
    request.bodySource = form.StreamBody();
    // Earlier Content-Type headers go in whatever letter case they were written, so the one naming
    // this form's boundary is the only one left.
    std::erase_if(request.headers,
                  [](const auto& header) { return HttpHeaderNameEquals(header.first, "Content-Type"); });
    request.headers.emplace_back("Content-Type", form.ContentType());
}

void SetFormBody(HttpRequest& request, const HttpForm& form) {
    request.body = form.Body();
    std::erase_if(request.headers,
                  [](const auto& header) { return HttpHeaderNameEquals(header.first, "Content-Type"); });
    request.headers.emplace_back("Content-Type", form.ContentType());
}

}  // namespace vesk
