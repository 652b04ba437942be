// Text clean-up of story texts: tags, the non-breaking-space entity, web
// addresses; and hostile texts that must finish in linear time.
#include "story_list/format_html.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <random>
#include <string>

namespace vesk {
namespace {

// The markup FormatHTML is expected to put round an address. The table and the long address test
// build on it, so a change of colour or tags in the formatter is followed up here once.
std::string Link(const std::string& address) {
    return "<color=#0000FF><u>" + address + "</u></color>";
}

struct Case {
    // Becomes part of the test name, so it has to be unique in the table and may hold only
    // letters, digits and underscores.
    const char* name;
    std::string in;
    std::string out;
};

class FormatHtmlCases : public ::testing::TestWithParam<Case> {};

TEST_P(FormatHtmlCases, Cleans) {
    EXPECT_EQ(FormatHTML(GetParam().in), GetParam().out);
}

// A tag runs from a less-than sign to the next greater-than sign on the same line. In "1 < 2 and 3
// > 2" that takes out everything from the first sign to the second and leaves "1  2" with both
// outer spaces, while a line break in between keeps the text. An address needs a word boundary
// before it and ends at its last word character, so a final dot or bracket stays outside the link.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatHtmlCases,
    ::testing::Values(
        // An address that starts with "www.", then the entity and a word.
        Case{"www_address_entity_word", "Visit www.old-market.example/square&nbsp;today.",
             "Visit " + Link("www.old-market.example/square") + " today."},
        Case{"paragraph_pair", "<p>Lighthouse</p>", "Lighthouse"},
        Case{"tag_over_two_lines_stays", "<p\nclass=\"x\">word</p>", "<p\nclass=\"x\">word"},
        Case{"shortest_tag_on_its_line", "a <b>bold</b> and <i>it</i>", "a bold and it"},
        Case{"break_tags", "one<br>two<br/>three", "onetwothree"},
        Case{"less_than_in_prose_takes_to_next_greater", "1 < 2 and 3 > 2", "1  2"},
        Case{"unclosed_less_than_stays", "a < b\nc > d", "a < b\nc > d"},
        Case{"other_entities_untouched", "Fish &amp; chips&nbsp;&lt;3", "Fish &amp; chips &lt;3"},
        Case{"entity_formed_by_tag_removal", "&nb<x>sp;", " "},  // tags go first, then the entity
        Case{"https_address_trailing_dot", "See https://example.org/a/b.",
             "See " + Link("https://example.org/a/b") + "."},
        Case{"http_in_parentheses", "(http://x.example/p?q=1)", "(" + Link("http://x.example/p?q=1") + ")"},
        Case{"two_addresses", "www.a.example or http://b.example",
             Link("www.a.example") + " or " + Link("http://b.example")},
        Case{"address_after_tag_removal", "<a href=\"x\">www.c.example</a>", Link("www.c.example")},
        Case{"not_at_word_boundary", "awww.example.com xhttp://y.example", "awww.example.com xhttp://y.example"},
        Case{"prefix_alone", "www. and http:// alone", "www. and http:// alone"},
        Case{"upper_case_scheme_is_not_an_address", "HTTP://X.EXAMPLE", "HTTP://X.EXAMPLE"},
        Case{"no_word_after_prefix", "http://// end", "http://// end"},
        Case{"underscore_is_a_word_character", "http://a.example/x_", Link("http://a.example/x_")},
        Case{"unicode_letters_belong_to_the_address", "www.citt\xC3\xA0.example/caf\xC3\xA9!",
             Link("www.citt\xC3\xA0.example/caf\xC3\xA9") + "!"},
        Case{"unicode_letter_before_is_no_boundary", "\xC3\xA9www.x.example", "\xC3\xA9www.x.example"},
        Case{"no_break_space_character_ends_it", "www.x.example\xC2\xA0next", Link("www.x.example") + "\xC2\xA0next"},
        Case{"tab_and_newline_end_it", "www.x.example\tA\nhttp://y.example\n",
             Link("www.x.example") + "\tA\n" + Link("http://y.example") + "\n"},
        Case{"invalid_utf8_replaced", "\xFF<b>x</b>\xC3", "\xEF\xBF\xBDx\xEF\xBF\xBD"}, Case{"empty", "", ""}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

bool IsValidUtf8(const std::string& s) {
    // RE2 reads its input as UTF-8, and the dot does not match a malformed byte, so a full match
    // means the whole text is well formed. The s flag lets the dot match line breaks too. Static,
    // so the pattern is compiled once.
    static const RE2 any("(?s).*");
    return RE2::FullMatch(s, any);
}

TEST(FormatHtmlHostile, MegabyteWithoutClosingBracketIsKept) {
    std::string text = "<" + std::string(1 << 20, 'a');
    EXPECT_EQ(FormatHTML(text), text);
    // The hard case for a matcher that searches again from every opening bracket: about a million
    // starts, each scanning to the end, would take quadratic time.
    std::string brackets(1 << 20, '<');
    EXPECT_EQ(FormatHTML(brackets), brackets);
}

TEST(FormatHtmlHostile, ThousandsOfNestedTags) {
    std::string open, close;
    for (int i = 0; i < 5000; ++i) {
        open += "<div class=\"d" + std::to_string(i) + "\">";
        close += "</div>";
    }
    // Tags are removed one by one without pairing them, so the depth of 5000 needs no stack and
    // only the word in the middle remains.
    EXPECT_EQ(FormatHTML(open + "story" + close), "story");
    // Nested brackets: the shortest match runs from the first '<' to the first '>'.
    EXPECT_EQ(FormatHTML(std::string(5000, '<') + "x" + std::string(5000, '>')), std::string(4999, '>'));
}

TEST(FormatHtmlHostile, ManyTagsAndAddresses) {
    std::string tags;
    for (int i = 0; i < 200000; ++i) tags += "<a>";
    EXPECT_EQ(FormatHTML(tags), "");

    std::string refused;  // every start is refused: no word boundary before it
    for (int i = 0; i < 100000; ++i) refused += "xwww.";
    EXPECT_EQ(FormatHTML(refused), refused);

    // A single address of over a megabyte, which must be linked as a whole and not cut at some
    // length; the space before the last word ends it.
    const std::string longAddress = "http://a.example/" + std::string(1 << 20, 'p');
    EXPECT_EQ(FormatHTML(longAddress + " end"), Link(longAddress) + " end");
}

TEST(FormatHtmlHostile, RandomBytesGiveValidUtf8) {
    // A fixed seed, and the standard defines the sequence of this generator, so a failure comes
    // back with the same bytes.
    std::mt19937 random(7);
    std::string bytes(1 << 20, '\0');
    // Keeps the low eight bits, so zero bytes, line breaks, brackets and malformed sequences can
    // all turn up.
    for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
    const std::string out = FormatHTML(bytes);
    EXPECT_TRUE(IsValidUtf8(out));
    // An empty result would pass the check above, so it is ruled out separately.
    EXPECT_FALSE(out.empty());
}

}  // namespace
}  // namespace vesk
