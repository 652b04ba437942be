/*
 * Checks how a form becomes a request body: percent-encoding of single texts, the choice between
 * URL-encoded and multipart bodies, and the headers of each part. A form with only text fields
 * stays URL-encoded until binary data is added; from then on the earlier text fields are parts
 * too. The content type and the body have to agree on one boundary, so the tests read it from the
 * content type and look for it in the body.
 */
#include "platform/net/http_form.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(PercentEncodeTest, KeepsOnlyUnreservedCharacters) {
    // The last case passes its length, since a plain literal would end at the leading NUL.
    // Encoding goes byte by byte: é is C3 A9 in UTF-8 and gives %C3%A9.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"&=+%", "%26%3D%2B%25"},
        {":/?#[]@", "%3A%2F%3F%23%5B%5D%40"},
        {"!$'()*,;", "%21%24%27%28%29%2A%2C%3B"},
        {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"é€", "%C3%A9%E2%82%AC"},
        {std::string("\0\n\x7f\xff", 4), "%00%0A%7F%FF"},
    };
    for (const auto& [text, encoded] : cases) EXPECT_EQ(PercentEncode(text), encoded) << text;
}

TEST(HttpFormTest, TextFieldsAreUrlEncodedInOrder) {
    HttpForm form;
    EXPECT_EQ(form.ContentType(), "application/x-www-form-urlencoded");
    EXPECT_EQ(form.Body(), "");
    form.AddField("identifier", "a b");
    form.AddField("pass word", "x&y=z+%");
    form.AddField("empty", "");
    EXPECT_FALSE(form.IsMultipart());
    EXPECT_EQ(form.ContentType(), "application/x-www-form-urlencoded");
    EXPECT_EQ(form.Body(), "identifier=a%20b&pass%20word=x%26y%3Dz%2B%25&empty=");
}

// EXPECT_EQ does not stop the function, so a content type shorter than the prefix makes the final
// substr throw.
std::string BoundaryOf(const HttpForm& form) {
    const std::string prefix = "multipart/form-data; boundary=";
    std::string type = form.ContentType();
    EXPECT_EQ(type.substr(0, prefix.size()), prefix);
    return type.substr(prefix.size());
}

TEST(HttpFormTest, BinaryDataMakesAMultipartBodyOfAllParts) {
    HttpForm form;
    form.AddField("note", "hello");
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0, '\r', '\n', 0xff};
    form.AddBinaryData("files", png, "cover-image.png", "image/png");
    ASSERT_TRUE(form.IsMultipart());
    const std::string boundary = BoundaryOf(form);
    ASSERT_GE(boundary.size(), 30u);
    const std::string expected =
        "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"note\"\r\n\r\n" + "hello\r\n" + "--" +
        boundary + "\r\n" + "Content-Disposition: form-data; name=\"files\"; filename=\"cover-image.png\"\r\n" +
        "Content-Type: image/png\r\n\r\n" + std::string(png.begin(), png.end()) + "\r\n" + "--" + boundary + "--\r\n";
    EXPECT_EQ(form.Body(), expected);
}

TEST(HttpFormTest, BoundaryNeverOccursInTheData) {
    HttpForm form;
    form.AddBinaryData("files", std::string_view("abc"));
    const std::string first = BoundaryOf(form);
    // Data that holds the current boundary forces a new one.
    form.AddField("trap", "--" + first + "--");
    const std::string second = BoundaryOf(form);
    EXPECT_NE(first, second);
    const std::string body = form.Body();
    std::size_t delimiters = 0;
    for (std::size_t at = body.find("--" + second); at != std::string::npos; at = body.find("--" + second, at + 1)) {
        ++delimiters;
    }
    EXPECT_EQ(delimiters, 3u);  // two parts and the closing delimiter
}

TEST(HttpFormTest, NamesCannotBreakOutOfTheirPartHeader) {
    HttpForm form;
    // Quotes and line breaks in names are percent-encoded, the quote as %22 and CR LF as %0D%0A,
    // while in the content type the line break is dropped, which joins the two texts to
    // image/pngX-Evil: 2. Either way no new header line starts.
    form.AddBinaryData("a\"b\r\nX-Evil: 1", std::string_view("x"), "f\"\n.png", "image/png\r\nX-Evil: 2");
    const std::string body = form.Body();
    EXPECT_NE(body.find("name=\"a%22b%0D%0AX-Evil: 1\"; filename=\"f%22%0A.png\"\r\n"), std::string::npos);
    EXPECT_NE(body.find("Content-Type: image/pngX-Evil: 2\r\n"), std::string::npos);
    EXPECT_EQ(body.find("\r\nX-Evil"), std::string::npos);
}

TEST(HttpFormTest, SetFormBodyReplacesTheContentType) {
    HttpForm form;
    form.AddField("a", "1");
    HttpRequest request{HttpMethod::Post, "http://127.0.0.1/", {{"content-type", "text/plain"}, {"X-Other", "y"}}, ""};
    SetFormBody(request, form);
    EXPECT_EQ(request.body, "a=1");
    // The old entry is removed although its name is in lower case, and the new one is added behind
    // the rest, so the count stays two and X-Other moves to the front.
    ASSERT_EQ(request.headers.size(), 2u);
    EXPECT_EQ(request.headers[0].first, "X-Other");
    EXPECT_EQ(*FindHttpHeader(request.headers, "Content-Type"), "application/x-www-form-urlencoded");
}

}  // namespace
}  // namespace vesk
