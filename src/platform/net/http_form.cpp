#include "platform/net/http_form.h"

#include <random>

namespace vesk {
namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~';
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
    EnsureBoundaryAbsentFrom(name);
    EnsureBoundaryAbsentFrom(value);
    parts_.push_back(Part{std::move(name), std::move(value), {}, {}, false});
}

void HttpForm::AddBinaryData(std::string fieldName, std::string_view bytes, std::string fileName,
                             std::string mimeType) {
    EnsureBoundaryAbsentFrom(fieldName);
    EnsureBoundaryAbsentFrom(bytes);
    EnsureBoundaryAbsentFrom(fileName);
    parts_.push_back(Part{std::move(fieldName), std::string(bytes), std::move(fileName),
                          std::move(mimeType), true});
    multipart_ = true;
}

void HttpForm::AddBinaryData(std::string fieldName, const std::vector<std::uint8_t>& bytes,
                             std::string fileName, std::string mimeType) {
    AddBinaryData(std::move(fieldName),
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                  std::move(fileName), std::move(mimeType));
}

void HttpForm::EnsureBoundaryAbsentFrom(std::string_view data) {
    // With 128 random bits a collision takes data made to collide; a new
    // boundary must then also miss every part added so far.
    auto collides = [&](const std::string& boundary) {
        if (data.find(boundary) != std::string_view::npos) return true;
        for (const Part& part : parts_) {
            if (part.name.find(boundary) != std::string::npos ||
                part.value.find(boundary) != std::string::npos ||
                part.fileName.find(boundary) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    while (collides(boundary_)) boundary_ = RandomBoundary();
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
            body += '=';
            body += PercentEncode(part.value);
        }
        return body;
    }
    for (const Part& part : parts_) {
        body += "--" + boundary_ + "\r\n";
        body += "Content-Disposition: form-data; name=" + QuoteHeaderValue(part.name);
        if (part.binary) {
            body += "; filename=" + QuoteHeaderValue(part.fileName) + "\r\n";
            body += "Content-Type: " + CleanHeaderToken(part.mimeType);
        }
        body += "\r\n\r\n";
        body += part.value;
        body += "\r\n";
    }
    body += "--" + boundary_ + "--\r\n";
    return body;
}

void SetFormBody(HttpRequest& request, const HttpForm& form) {
    request.body = form.Body();
    std::erase_if(request.headers,
                  [](const auto& header) { return HttpHeaderNameEquals(header.first, "Content-Type"); });
    request.headers.emplace_back("Content-Type", form.ContentType());
}

}  // namespace vesk
