// The listing of patch files on page 1 with listfiles: its columns and pages,
// what is listed, and the keys that end its pages.
#include "tests/support/library_fixture.h"
#include "tests/support/pc_reset.h"

#include <cstdio>
#include <map>
#include <set>

namespace tw::test {
namespace {

const char* const MORE = "MORE FILES... HIT ANY KEY";
const char* const END = "HIT ANY KEY TO CONTINUE";

int glyph_pixels(const std::string& text) {
    int n = 0;
    for (unsigned char ch : text)
        for (int dy = 0; dy < 8; ++dy)
            for (int bits = font8x8_glyph(ch)[dy]; bits; bits >>= 1)
                n += bits & 1;
    return n;
}

// Where the k-th name of a page stands: six columns 100 pixels apart, rows
// 10 apart from (10, 10); after the first page a page's first name is one
// place further on, at (110, 10).
std::pair<int, int> place(int k, bool first_page) {
    if (!first_page) ++k;
    return {10 + 100 * (k % 6), 10 + 10 * (k / 6)};
}

// Page 1 is shown and holds exactly `names` in their places and `message`
// at (200, 340), all in light green, and nothing else.
::testing::AssertionResult page_shows(const std::vector<std::string>& names, bool first_page,
                                      const char* message) {
    if (test::pc().ega.visual != 1) return ::testing::AssertionFailure() << "page 1 is not shown";
    int ink = glyph_pixels(message);
    for (int k = 0; k < int(names.size()); ++k) {
        const auto [x, y] = place(k, first_page);
        if (auto res = text_at(1, x, y, names[k].c_str(), color::light_green); !res)
            return res << " (name " << k << ")";
        ink += glyph_pixels(names[k]);
    }
    if (auto res = text_at(1, 200, 340, message, color::light_green); !res) return res;
    const int green = count_color(1, 0, 0, 639, 349, color::light_green);
    const int black = count_color(1, 0, 0, 639, 349, 0);
    if (green == ink && green + black == 640 * 350) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "page 1 has " << green << " light green pixels, " << ink << " expected, and "
           << 640 * 350 - green - black << " of other colours";
}

class ListingTest : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // Something on page 0, which the listing must leave as it is.
        setcolor(color::white);
        outtextxy(220, 0, "PAGE0");
        setfillstyle(1, 4);
        bar(10, 100, 300, 200);
        setfillstyle(1, 0);
        setcolor(color::cyan);
        page0_ = snapshot0();
    }

    static std::vector<std::uint8_t> snapshot0() {
        const auto* p = &test::pc().ega.page[0][0][0];
        return std::vector<std::uint8_t>(p, p + Ega::width * Ega::height);
    }

    // Back on the patch screen, as the name prompts rely on.
    void expect_back_on_page0() {
        EXPECT_EQ(test::pc().ega.visual, 0);
        EXPECT_EQ(test::pc().ega.active, 0);
        EXPECT_EQ(test::pc().ega.color, color::cyan);
        EXPECT_TRUE(snapshot0() == page0_) << "page 0 was drawn on";
    }

    // The names as the directory delivers them, of the files that qualify.
    std::vector<std::string> directory_order(const std::set<std::string>& listed) const {
        std::vector<std::string> order;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (listed.count(e.path().filename())) order.push_back(e.path().filename());
        return order;
    }

    std::vector<std::uint8_t> page0_;
};

TEST_F(ListingTest, NoPatchFiles) {
    struct Case {
        const char* what;
        Key key;
        std::deque<std::uint8_t> left; // what waits after the listing
    };
    const Case cases[] = {
        {"an ordinary key is taken", {'q'}, {}},
        {"an extended key leaves its scan code", ext(SCAN_F10), {SCAN_F10}},
    };
    // None of these is a patch file.
    std::filesystem::create_directory("x.jno");
    write_file(".hidden.jno", {1});
    write_file("notes.txt", {1});
    std::filesystem::create_symlink("x.jno", "dirlink.jno");

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::pc().keyboard.clear();
        bool shown = false;
        Script()
            .then([&] {
                shown = true;
                EXPECT_EQ(test::pc().ega.visual, 1);
                EXPECT_TRUE(text_at(1, 200, 240, "No Juno106 Files Found", color::light_green));
                EXPECT_TRUE(text_at(1, 200, 260, "Hit Any Key To Continue", color::light_green));
            })
            .key(c.key);
        listfiles();
        EXPECT_TRUE(shown);
        EXPECT_EQ(test::pc().keyboard.codes, c.left);
        EXPECT_TRUE(region_is(1, 230, 235, 525, 248, 0)); // the bar drawn on page 1
        expect_back_on_page0();
    }
}

TEST_F(ListingTest, WhatIsListedAndHow) {
    write_file("PIANO1.jno", {1});
    write_file("b.JNO", {1});
    write_file("a-very-long-patch-name.jno", {1});
    std::filesystem::create_symlink("PIANO1.jno", "link.jno");
    std::filesystem::create_directory("x.jno");
    write_file(".hidden.jno", {1});
    write_file("notes.txt", {1});
    write_file("x.jnox", {1});

    std::vector<std::string> expected =
        directory_order({"PIANO1.jno", "b.JNO", "a-very-long-patch-name.jno", "link.jno"});
    for (auto& n : expected)
        if (n.size() > 12) n = n.substr(0, 11) + "~";

    bool shown = false;
    Script()
        .then([&] {
            shown = true;
            EXPECT_TRUE(page_shows(expected, true, END));
        })
        .key({' '});
    EXPECT_EQ(listfiles(), 1);
    EXPECT_TRUE(shown);
    expect_back_on_page0();
}

struct PagesCase {
    int files;
    std::vector<int> pages; // names on each page
};

const PagesCase pages_cases[] = {
    {1, {1}},
    {181, {181, 0}},
    {182, {181, 1}},
    {400, {181, 180, 39}},
};

TEST_F(ListingTest, NamesOverPages) {
    for (const auto& c : pages_cases) {
        SCOPED_TRACE(std::to_string(c.files) + " files");
        headless_host().reset();
        test::pc().keyboard.clear();
        std::set<std::string> names;
        for (int k = 0; k < c.files; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "P%04d.jno", k);
            write_file(name, patch_file(0, 0, 0));
            names.insert(name);
        }
        const std::vector<std::string> order = directory_order(names);

        int pages_seen = 0;
        Script s;
        for (std::size_t p = 0, first = 0; p < c.pages.size(); first += c.pages[p], ++p) {
            const bool last = p + 1 == c.pages.size();
            const std::vector<std::string> on_page(order.begin() + long(first),
                                                   order.begin() + long(first + c.pages[p]));
            s.then([&pages_seen, on_page, p, last] {
                 ++pages_seen;
                 EXPECT_TRUE(page_shows(on_page, p == 0, last ? END : MORE)) << "page " << p;
                 // The places that make pages of 181 and 180 names.
                 if (on_page.size() == 181) {
                     EXPECT_TRUE(text_at(1, 10, 310, on_page.back().c_str(), color::light_green));
                 }
                 if (p > 0 && !on_page.empty()) {
                     EXPECT_TRUE(text_at(1, 110, 10, on_page.front().c_str(), color::light_green));
                 }
             }).then([] {
                // Every key that waits when a page ends is discarded, function keys too.
                test::pc().keyboard.push_extended(SCAN_F10);
                test::pc().keyboard.push('a');
                test::pc().keyboard.push_extended(SCAN_F2);
            });
        }
        EXPECT_EQ(listfiles(), 1);
        EXPECT_EQ(pages_seen, int(c.pages.size()));
        EXPECT_FALSE(test::pc().keyboard.waiting());
        expect_back_on_page0();
        for (const auto& n : names)
            std::filesystem::remove(n);
    }
}

} // namespace
} // namespace tw::test
