#pragma once
// Percent-encoding and request forms (URL-encoded or multipart).
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/http_types.h"

namespace vesk {

// RFC 3986 percent-encoding of one path segment or query value: the unreserved
// characters A-Z a-z 0-9 - . _ ~ stay, every other byte becomes %XX (upper-case hex).
std::string PercentEncode(std::string_view text);

// A form for a POST body: URL-encoded while it holds only text fields,
// multipart/form-data as soon as it holds binary data.
class HttpForm {
public:
    HttpForm();

    void AddField(std::string name, std::string value);
    void AddBinaryData(std::string fieldName, std::string_view bytes, std::string fileName = "file.dat",
                       std::string mimeType = "application/octet-stream");
    void AddBinaryData(std::string fieldName, const std::vector<std::uint8_t>& bytes, std::string fileName = "file.dat",
                       std::string mimeType = "application/octet-stream");
    // Shares the bytes instead of copying them; they must not change while
    // the form or a body streamed from it lives.
    void AddBinaryData(std::string fieldName, std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                       std::string fileName = "file.dat", std::string mimeType = "application/octet-stream");

    // Makes the form multipart/form-data even while it holds only text fields (or nothing).
    void UseMultipart() { multipart_ = true; }
    bool IsMultipart() const { return multipart_; }
    // "application/x-www-form-urlencoded", or "multipart/form-data; boundary=..."
    // with a random boundary that occurs in none of the form's data.
    std::string ContentType() const;
    // name=value pairs joined by '&', both percent-encoded (spaces as %20);
    // or the multipart body, parts in the order they were added.
    std::string Body() const;
    // The same body as a source the HTTP client reads while sending: the
    // part headers are small strings, the data stays where it is (shared).
    std::shared_ptr<const HttpBodySource> StreamBody() const;
    std::size_t PartCount() const { return parts_.size(); }

private:
    struct Part {
        std::string name;
        std::string value;  // the data, unless shared
        std::shared_ptr<const std::vector<std::uint8_t>> shared;
        std::string fileName;  // empty for a text field
        std::string mimeType;
        bool binary = false;
        std::string_view data() const;
    };
    // Draws a new boundary when the new part's pieces hold the current one.
    void EnsureBoundaryAbsentFrom(std::initializer_list<std::string_view> pieces);
    std::string PartHeader(const Part& part) const;

    std::vector<Part> parts_;
    std::string boundary_;
    bool multipart_ = false;
};

// Sets the request's body and Content-Type header from the form.
void SetFormBody(HttpRequest& request, const HttpForm& form);
// The same, with the body streamed from the form's data (multipart forms).
void SetStreamedFormBody(HttpRequest& request, const HttpForm& form);

}  // namespace vesk
