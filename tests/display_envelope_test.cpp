// The envelope graph: its six vertices, the three fill colours, the frame,
// and clipping at the screen's edges for bytes no synthesizer sends.
#include "tests/support/display_fixture.h"
#include "tests/support/pc_reset.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace tw::test {
namespace {

constexpr int cyan = 3, light_green = 10, light_red = 12;

struct Point {
    double x, y;
};

// A convex shape by its vertices; where the geometry puts a pixel centre
// relative to it. Rasterised edges may lie up to a pixel and a half off the
// ideal line, so pixels that close to an edge are not judged.
class Shape {
  public:
    Shape(std::vector<Point> v, int fill) : fill(fill), v_(std::move(v)) {
        for (size_t k = 0; k < v_.size(); ++k) {
            const Point &p = v_[k], &q = v_[(k + 1) % v_.size()];
            area2_ += p.x * q.y - q.x * p.y;
            l_ = std::min(l_, p.x), t_ = std::min(t_, p.y);
            r_ = std::max(r_, p.x), b_ = std::max(b_, p.y);
        }
    }
    bool deep_inside(int x, int y) const {
        return area2_ != 0 && in_box(x, y, 0) && depth(x, y) >= margin;
    }
    // On or next to the outline or inside; the bounding box keeps the sharp
    // corners of thin shapes from reaching far out.
    bool near(int x, int y) const { return in_box(x, y, margin) && depth(x, y) >= -margin; }

    const int fill;

  private:
    static constexpr double margin = 1.5;

    bool in_box(int x, int y, double grow) const {
        return x >= l_ - grow && x <= r_ + grow && y >= t_ - grow && y <= b_ + grow;
    }
    // Smallest signed distance from the pixel to the edges, positive inside;
    // a shape with no area has no inside.
    double depth(double x, double y) const {
        double depth = 1e9;
        for (size_t k = 0; k < v_.size(); ++k) {
            const Point &p = v_[k], &q = v_[(k + 1) % v_.size()];
            const double len = std::hypot(q.x - p.x, q.y - p.y);
            if (len == 0) continue;
            double d = ((q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x)) / len;
            if (area2_ < 0) d = -d;
            if (area2_ == 0) d = -std::fabs(d); // on the line at best
            depth = std::min(depth, d);
        }
        return depth;
    }

    std::vector<Point> v_;
    double area2_ = 0, l_ = 1e9, t_ = 1e9, r_ = -1e9, b_ = -1e9;
};

bool on_frame(int x, int y) {
    return ((y == 270 || y == 335) && x >= 240 && x <= 560) ||
           ((x == 240 || x == 560) && y >= 270 && y <= 335);
}

struct Case {
    const char* name;
    int a, d, s, r;
    Point p[6];            // P0 to P5 as the graph must place them
    bool green, red, cyan; // whether each shape has an inside at all
};

// Every pixel of page 0: deep inside a shape it has that shape's fill colour;
// away from all shapes it is the cyan frame or black. Pixels on or next to an
// outline are black or the colour of a shape they touch.
::testing::AssertionResult graph_is(const Case& t) {
    const Point* p = t.p;
    const Shape shapes[3] = {Shape({p[0], p[1], p[2]}, light_green),
                             Shape({p[1], p[2], p[3], p[4]}, light_red),
                             Shape({p[3], p[4], p[5]}, cyan)};
    int wrong = 0, fx = -1, fy = -1, got = 0, want = 0;
    for (int y = 0; y < Ega::height; ++y)
        for (int x = 0; x < Ega::width; ++x) {
            const int v = test::pc().ega.page[0][y][x];
            int expect = -1;
            bool ok = false;
            bool touched = false;
            for (const Shape& s : shapes) {
                if (s.deep_inside(x, y)) expect = s.fill;
                if (s.near(x, y)) {
                    touched = true;
                    ok = ok || v == 0 || v == s.fill;
                }
            }
            if (expect >= 0)
                ok = v == expect;
            else if (!touched)
                ok = v == (on_frame(x, y) ? cyan : 0);
            else
                ok = ok || (on_frame(x, y) && v == cyan);
            if (!ok && wrong++ == 0) fx = x, fy = y, got = v, want = expect;
        }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << wrong << " pixel(s) wrong; the first is (" << fx << ", " << fy << "): colour " << got
           << (want >= 0 ? ", should be " + std::to_string(want) : std::string()) << "\n"
           << ascii_region(0, std::max(fx - 20, 0), std::max(fy - 6, 0), fx + 20, fy + 6);
}

// The picture the table's vertices make, drawn on blank page 1: the frame, the
// erased black area, and the three shapes outlined in black.
void draw_expected_on_page_1(const Case& t) {
    int points[12];
    for (int k = 0; k < 6; ++k)
        points[2 * k] = int(t.p[k].x), points[2 * k + 1] = int(t.p[k].y);
    setactivepage(1);
    cleardevice();
    setcolor(cyan);
    rectangle(240, 270, 560, 335);
    setfillstyle(1, 0);
    bar(250, 280, 550, 330);
    setcolor(0);
    const struct {
        int n, first, fill;
    } shapes[] = {{3, 0, light_green}, {4, 1, light_red}, {3, 3, cyan}};
    for (const auto& s : shapes) {
        setfillstyle(1, s.fill);
        fillpoly(s.n, points + 2 * s.first);
    }
    setactivepage(0);
}

using EnvelopeTest = ScreenTest;

TEST_F(EnvelopeTest, VerticesAndFillColours) {
    const Case cases[] = {
        {"all 0 collapse onto the left edge",
         0,
         0,
         0,
         0,
         {{250, 330}, {250, 330}, {250, 280}, {250, 330}, {250, 330}, {250, 330}},
         false,
         false,
         false},
        {"all 127, the synthesizer's top",
         127,
         127,
         127,
         127,
         {{250, 330}, {299, 330}, {299, 280}, {418, 281}, {418, 330}, {537, 330}},
         true,
         true,
         true},
        {"all 64",
         64,
         64,
         64,
         64,
         {{250, 330}, {275, 330}, {275, 280}, {335, 305}, {335, 330}, {395, 330}},
         true,
         true,
         true},
        {"no attack: decay starts at the left edge",
         0,
         64,
         64,
         64,
         {{250, 330}, {250, 330}, {250, 280}, {310, 305}, {310, 330}, {370, 330}},
         false,
         true,
         true},
        {"no sustain: decay is a triangle, release lies flat",
         64,
         64,
         0,
         64,
         {{250, 330}, {275, 330}, {275, 280}, {335, 330}, {335, 330}, {395, 330}},
         true,
         true,
         false},
        {"all 128 reach the edges of the black area",
         128,
         128,
         128,
         128,
         {{250, 330}, {300, 330}, {300, 280}, {420, 280}, {420, 330}, {540, 330}},
         true,
         true,
         true},
        {"all 255 run off the screen and over the frame",
         255,
         255,
         255,
         255,
         {{250, 330}, {349, 330}, {349, 280}, {588, 231}, {588, 330}, {827, 330}},
         true,
         true,
         true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        test::switch_on();
        int driver = 3, gmode = 1;
        initgraph(&driver, &gmode, "");
        adsr(t.a, t.d, t.s, t.r);

        EXPECT_TRUE(graph_is(t));
        const struct {
            bool present;
            int color;
        } fills[] = {{t.green, light_green}, {t.red, light_red}, {t.cyan, cyan}};
        for (const auto& f : fills) {
            SCOPED_TRACE(f.color);
            int inside = 0; // pixels of the colour that are not the frame
            for (int y = 0; y < Ega::height; ++y)
                for (int x = 0; x < Ega::width; ++x)
                    inside += test::pc().ega.page[0][y][x] == f.color && !on_frame(x, y);
            EXPECT_EQ(inside > 0, f.present) << inside << " pixels";
        }
        // Drawing stays on page 0 and inside it.
        EXPECT_EQ(count_color(1, 0, 0, 639, 349, 0), 640 * 350);
        EXPECT_EQ(test::pc().ega.color, 0);
        EXPECT_EQ(test::pc().ega.fill_color, cyan);
        // Pixel for pixel the picture of exactly these vertices.
        draw_expected_on_page_1(t);
        EXPECT_TRUE(unchanged(snapshot(1), 0));
    }
}

::testing::AssertionResult empty_graph_in_frame() {
    const int frame[4][4] = {
        {240, 270, 560, 270}, {240, 335, 560, 335}, {240, 270, 240, 335}, {560, 270, 560, 335}};
    for (const auto& e : frame)
        if (auto res = region_is(0, e[0], e[1], e[2], e[3], cyan); !res) return res;
    return region_is(0, 250, 280, 550, 330, 0);
}

TEST_F(EnvelopeTest, EachGraphReplacesThePreviousOneInsideTheBlackArea) {
    first_screen();
    const auto screen = snapshot(0);
    adsr(127, 127, 127, 127);
    adsr(0, 0, 0, 0);
    EXPECT_TRUE(empty_graph_in_frame());
    // Nothing of the patch screen above is touched.
    EXPECT_TRUE(unchanged_outside(screen, 0, {{240, 270, 560, 335}}));

    // A graph from file bytes over 128 reaches over the frame: the next one
    // draws the frame again and erases the black area, no more.
    adsr(255, 255, 255, 255);
    adsr(0, 0, 0, 0);
    EXPECT_TRUE(empty_graph_in_frame());
    EXPECT_GT(count_color(0, 350, 231, 639, 269, light_red), 0);
}

} // namespace
} // namespace tw::test
