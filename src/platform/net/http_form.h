#pragma once
// Percent-encoding and request forms (URL-encoded or multipart).
#include <cstdint>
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
    void AddBinaryData(std::string fieldName, std::string_view bytes,
                       std::string fileName = "file.dat",
                       std::string mimeType = "application/octet-stream");
    void AddBinaryData(std::string fieldName, const std::vector<std::uint8_t>& bytes,
                       std::string fileName = "file.dat",
                       std::string mimeType = "application/octet-stream");

    bool IsMultipart() const { return multipart_; }
    // "application/x-www-form-urlencoded", or "multipart/form-data; boundary=..."
    // with a random boundary that occurs in none of the form's data.
    std::string ContentType() const;
    // name=value pairs joined by '&', both percent-encoded (spaces as %20);
    // or the multipart body, parts in the order they were added.
    std::string Body() const;

private:
    struct Part {
        std::string name;
        std::string value;
        std::string fileName;  // empty for a text field
        std::string mimeType;
        bool binary = false;
    };
    void EnsureBoundaryAbsentFrom(std::string_view data);

    std::vector<Part> parts_;
    std::string boundary_;
    bool multipart_ = false;
};

// Sets the request's body and Content-Type header from the form.
void SetFormBody(HttpRequest& request, const HttpForm& form);

}  // namespace vesk
