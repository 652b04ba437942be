/*
 * Walks the body from one boundary to the next, cutting each part into headers and data by the
 * blank line between them, and gives up with nullopt at the first place that breaks this layout. A
 * body with only the closing boundary gives an empty list, which is not a failure.
 */
#pragma once
// Reads a multipart/form-data body back into its parts, for tests that check
// what the app sent.
#include <optional>
#include <string>
#include <vector>

namespace vesk::test {

struct FormPart {
    std::string name;
    std::optional<std::string> fileName;
    std::string contentType;
    std::string data;
};

// Parts in order; nothing when the body does not follow the boundary.
inline std::optional<std::vector<FormPart>> ReadMultipart(const std::string& body, const std::string& contentType) {
    const std::string key = "boundary=";
    const auto at = contentType.find(key);
    if (contentType.rfind("multipart/form-data", 0) != 0 || at == std::string::npos) return std::nullopt;
    const std::string delimiter = "--" + contentType.substr(at + key.size());
    if (body.rfind(delimiter, 0) != 0) return std::nullopt;
    std::vector<FormPart> parts;
    std::size_t pos = delimiter.size();
    auto quoted = [](const std::string& headers, const std::string& param) -> std::optional<std::string> {
        const auto p = headers.find("; " + param + "=\"");
        if (p == std::string::npos) return std::nullopt;
        // Skips "; ", the parameter and the two characters =" (2 + 2 = 4). The leading "; " keeps
        // a search for name from matching inside filename.
        const auto start = p + param.size() + 4;
        return headers.substr(start, headers.find('"', start) - start);
    };
    // Here pos is just behind a delimiter: "--" closes the body, a line break opens another part.
    while (body.compare(pos, 2, "--") != 0) {
        if (body.compare(pos, 2, "\r\n") != 0) return std::nullopt;
        const auto headEnd = body.find("\r\n\r\n", pos);
        const auto next = body.find("\r\n" + delimiter, headEnd);
        if (headEnd == std::string::npos || next == std::string::npos) return std::nullopt;
        const std::string headers = body.substr(pos + 2, headEnd - pos - 2);
        FormPart part;
        part.name = quoted(headers, "name").value_or("");
        part.fileName = quoted(headers, "filename");
        if (const auto t = headers.find("Content-Type: "); t != std::string::npos)
            part.contentType = headers.substr(t + 14, headers.find("\r\n", t) - t - 14);
        // The 4 bytes are the blank line; the line break before the next delimiter belongs to the
        // delimiter, not to the data.
        part.data = body.substr(headEnd + 4, next - headEnd - 4);
        parts.push_back(std::move(part));
        pos = next + 2 + delimiter.size();
    }
    return parts;
}

}  // namespace vesk::test
