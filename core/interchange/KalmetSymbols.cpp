/*
 * Draws built-in symbols from a kind, a size and a few properties. symbolPicture looks the kind up
 * in a table of drawing functions, works out a Frame of measures from the element's size and
 * passes it with a blank picture to the function found. That function appends its shapes to the
 * picture, a body before the details that lie on it. Positions follow the frame's measures, so a
 * symbol stretches with its element.
 */
#include "interchange/KalmetSymbols.h"

#include "visualisation/OrvaneJson.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <unordered_map>

namespace tarvik::OrvaneKalmetExport {

namespace {

using Json = nlohmann::json;
using Point = WmfPicture::Point;

constexpr std::string_view light = "#eef1f4";
constexpr std::string_view dark = "#16202b";
constexpr std::string_view accent = "#1F6BE6";
constexpr std::string_view metal = "#c9d0d8";
constexpr std::string_view coil = "#e8743b";
constexpr std::string_view pipeColour = "#8a96a3";
constexpr std::string_view amber = "#e0a106";
constexpr std::string_view red = "#d64545";
constexpr std::string_view green = "#1fa37a";

/// The element's measures every symbol draws with.
struct Frame {
    double W;
    double H;
    double m;
    double cx;
    double cy;
    // Half the shorter side less 2, which leaves room for the outline of a round body: an element
    // of 40 by 20 gives m = 20 and r = 8.
    double r;
    double margin;
    // Only referred to, so the object must live until the drawing function returns.
    const Json& props;

    // A missing key and a value of another type, such as the number 1 or the text "true", count as
    // false.
    bool flag(std::string_view key) const {
        const Json* value = OrvaneJson::member(props, key);
        return value != nullptr && value->is_boolean() && value->get<bool>();
    }
};

using Draw = std::function<void(WmfPicture&, const Frame&)>;

void body(WmfPicture& p, const Frame& f) {
    p.addEllipse(f.cx - f.r, f.cy - f.r, 2 * f.r, 2 * f.r, light, dark, 2);
}

void roundedBody(WmfPicture& p, const Frame& f, double corner) {
    p.addRect(1, 1, f.W - 2, f.H - 2, corner, light, dark, 2);
}

// Spreads the points evenly over `span` from `left`, both fractions of the width, and alternates
// between the heights, `high` first. With 7 points, left 0.12, span 0.76 and W = 100 they start at
// x = 12, lie 12.67 apart and end at 88. Needs at least two points, as it divides by points - 1.
void zigzag(WmfPicture& p, const Frame& f, int points, double left, double span, double high,
            double low) {
    std::vector<Point> line;
    for (int i = 0; i < points; ++i) {
        line.push_back(
            {left * f.W + i * span * f.W / (points - 1), (i % 2 == 0 ? high : low) * f.H});
    }
    p.addPolyline(std::move(line), coil, 2);
}

void valve(WmfPicture& p, const Frame& f) {
    const double W = f.W;
    const double H = f.H;
    if (f.flag("vertical")) {
        // The corners run top left, top right, bottom left, bottom right, so the outline crosses
        // itself in the centre and makes two triangles tip to tip. Going round the rectangle
        // instead would give a plain box.
        p.addPolygon({{0.15 * W, 2}, {0.85 * W, 2}, {0.15 * W, H - 2}, {0.85 * W, H - 2}}, light,
                     dark, 2);
        return;
    }
    p.addPolygon({{2, 0.2 * H}, {2, 0.8 * H}, {W - 2, 0.2 * H}, {W - 2, 0.8 * H}}, light, dark, 2);
    // The stem ends at 0.08 H, within the handle added next, so no gap shows between them.
    p.addPolyline({{f.cx, f.cy}, {f.cx, 0.08 * H}}, dark, 2);
    p.addRect(0.38 * W, 1, 0.24 * W, 0.1 * H, 0, metal, dark, 1.5);
}

void pipe(WmfPicture& p, const Frame& f) {
    const Json* shapeValue = OrvaneJson::member(f.props, "shape");
    // A missing or unknown shape falls through to the straight pipe, which runs along the longer
    // side, or horizontally in a square element.
    const std::string shape = shapeValue ? OrvaneJson::text(*shapeValue).value_or("") : "";
    const double width = f.m / 2;
    const auto line = [&](std::vector<Point> points) {
        p.addPolyline(std::move(points), pipeColour, width);
    };
    if (shape == "elbow") {
        line({{0, f.cy}, {f.cx, f.cy}, {f.cx, f.H}});
    } else if (shape == "tee") {
        line({{0, f.cy}, {f.W, f.cy}});
        line({{f.cx, f.cy}, {f.cx, f.H}});
    } else if (shape == "cross") {
        line({{0, f.cy}, {f.W, f.cy}});
        line({{f.cx, 0}, {f.cx, f.H}});
    } else if (f.W >= f.H) {
        line({{0, f.cy}, {f.W, f.cy}});
    } else {
        line({{f.cx, 0}, {f.cx, f.H}});
    }
}

/// The line of "line" and "arrow": its end points, pen width and colour.
struct Stroke {
    Point start;
    Point end;
    double width;
    std::string colour;
};

// Adds the line and returns what it used, so that arrow can fit a head to it. The ends are shifted
// by the margin because the picture is larger than the element: W = 100, H = 50 and margin 4 give
// (4, 4) to (104, 54), or (4, 54) to (104, 4) with "flip".
Stroke lineStroke(WmfPicture& p, const Frame& f) {
    const double q = f.margin;
    Stroke stroke{{q, q}, {f.W + q, f.H + q}, 2, std::string(dark)};
    if (f.flag("flip")) {
        stroke.start = {q, f.H + q};
        stroke.end = {f.W + q, q};
    }
    if (const Json* width = OrvaneJson::member(f.props, "width")) {
        stroke.width = OrvaneJson::strictNumber(*width).value_or(stroke.width);
    }
    if (const Json* colour = OrvaneJson::member(f.props, "color")) {
        const std::string text = OrvaneJson::text(*colour).value_or("");
        // Other texts keep the dark default, as a width that is no number keeps 2.
        if (text.size() == 7 && text.front() == '#') {
            stroke.colour = text;
        }
    }
    p.addPolyline({stroke.start, stroke.end}, stroke.colour, stroke.width);
    return stroke;
}

void arrow(WmfPicture& p, const Frame& f) {
    const Stroke s = lineStroke(p, f);
    const Point e = s.end;
    const double t = std::atan2(e.y - s.start.y, e.x - s.start.x);
    const double length = 3 * s.width + 6;
    // The tip sits on the line's end, and the two back corners lie `length` behind it, 0.45
    // radians to either side of the line's direction. The head grows with the pen: width 2 gives
    // length 12, so its corners are about 10.8 back and 5.2 aside.
    p.addPolygon({e,
                  {e.x - length * std::cos(t - 0.45), e.y - length * std::sin(t - 0.45)},
                  {e.x - length * std::cos(t + 0.45), e.y - length * std::sin(t + 0.45)}},
                 s.colour, std::nullopt, 1.5);
}

void trafficLight(WmfPicture& p, const Frame& f) {
    p.addRect(0.2 * f.W, 1, 0.6 * f.W, f.H - 2, 0.15 * f.W, dark, std::nullopt, 1.5);
    // Lamp centres are 0.3 H apart, so a radius of at most H / 7 keeps lamps from touching, and
    // 0.22 W keeps them inside the housing, which is 0.6 W wide.
    const double q = std::min(0.22 * f.W, f.H / 7);
    const std::pair<double, std::string_view> lamps[] = {{0.2, red}, {0.5, amber}, {0.8, green}};
    for (const auto& [at, colour] : lamps) {
        const double y = at * f.H;
        p.addEllipse(f.cx - q, y - q, 2 * q, 2 * q, colour, std::nullopt, 1.5);
    }
}

// Built on the first call and kept. The keys are views of string literals, which live as long as
// the program; a key made from a temporary string would dangle.
const std::unordered_map<std::string_view, Draw>& symbols() {
    static const std::unordered_map<std::string_view, Draw> table{
        {"tank", [](WmfPicture& p, const Frame& f) { roundedBody(p, f, f.m / 6); }},
        {"pump",
         [](WmfPicture& p, const Frame& f) {
             body(p, f);
             p.addPolygon({{f.cx - 0.5 * f.r, f.cy - 0.6 * f.r},
                           {f.cx + 0.7 * f.r, f.cy},
                           {f.cx - 0.5 * f.r, f.cy + 0.6 * f.r}},
                          accent, std::nullopt, 1.5);
         }},
        {"motor",
         [](WmfPicture& p, const Frame& f) {
             body(p, f);
             const double x = 0.45 * f.r;
             const double y = 0.4 * f.r;
             p.addPolyline({{f.cx - x, f.cy + y},
                            {f.cx - x, f.cy - y},
                            {f.cx, f.cy + 0.1 * f.r},
                            {f.cx + x, f.cy - y},
                            {f.cx + x, f.cy + y}},
                           dark, 2);
         }},
        {"fan",
         [](WmfPicture& p, const Frame& f) {
             body(p, f);
             const double q = 0.85 * f.r;
             for (int k = 0; k < 3; ++k) {
                 // Blades point at 0, 120 and 240 degrees, each a triangle opening 0.35 radians to
                 // both sides of its direction.
                 const double a = k * 2 * std::numbers::pi / 3;
                 p.addPolygon({{f.cx, f.cy},
                               {f.cx + q * std::cos(a - 0.35), f.cy + q * std::sin(a - 0.35)},
                               {f.cx + q * std::cos(a + 0.35), f.cy + q * std::sin(a + 0.35)}},
                              accent, std::nullopt, 1.5);
             }
         }},
        {"valve", valve},
        {"valve3",
         [](WmfPicture& p, const Frame& f) {
             const double W = f.W;
             const double H = f.H;
             const Point centre{f.cx, f.cy};
             p.addPolygon({{2, 0.25 * H}, centre, {2, 0.75 * H}}, light, dark, 2);
             p.addPolygon({{W - 2, 0.25 * H}, centre, {W - 2, 0.75 * H}}, light, dark, 2);
             p.addPolygon({{0.25 * W, H - 2}, centre, {0.75 * W, H - 2}}, light, dark, 2);
         }},
        {"heatexchanger",
         [](WmfPicture& p, const Frame& f) {
             roundedBody(p, f, f.m / 8);
             zigzag(p, f, 7, 0.12, 0.76, 0.3, 0.7);
         }},
        {"heater",
         [](WmfPicture& p, const Frame& f) {
             roundedBody(p, f, f.m / 8);
             zigzag(p, f, 9, 0.1, 0.8, 0.35, 0.65);
         }},
        {"pipe", pipe},
        {"conveyor",
         [](WmfPicture& p, const Frame& f) {
             const double H = f.H;
             // The rollers are measured by the height alone, so they stay round however long the
             // belt is. Both keep 0.12 H from their end: with W = 200 and H = 50 they span 6 to 24
             // and 176 to 194.
             p.addRect(1, 0.2 * H, f.W - 2, 0.6 * H, 0.3 * H, metal, dark, 2);
             p.addEllipse(0.12 * H, 0.32 * H, 0.36 * H, 0.36 * H, light, dark, 1.5);
             p.addEllipse(f.W - 0.48 * H, 0.32 * H, 0.36 * H, 0.36 * H, light, dark, 1.5);
         }},
        {"gate",
         [](WmfPicture& p, const Frame& f) {
             const double W = f.W;
             const double H = f.H;
             p.addRect(1, 0.2 * H, 0.08 * W, 0.8 * H - 1, 0, metal, dark, 1.5);
             p.addRect(0.92 * W - 1, 0.2 * H, 0.08 * W, 0.8 * H - 1, 0, metal, dark, 1.5);
             p.addRect(0.08 * W, 0.35 * H, 0.84 * W, 0.12 * H, 0, amber, dark, 1.5);
         }},
        {"lift",
         [](WmfPicture& p, const Frame& f) {
             p.addRect(1, 1, f.W - 2, f.H - 2, 0, light, dark, 2);
             p.addRect(0.2 * f.W, 0.62 * f.H, 0.6 * f.W, 0.34 * f.H, 0, metal, dark, 1.5);
         }},
        {"trafficlight", trafficLight},
        {"line", [](WmfPicture& p, const Frame& f) { lineStroke(p, f); }},
        {"arrow", arrow},
    };
    return table;
}

// Adds the margin on both sides with its fraction dropped: size 100 and margin 4.3 give 108.
// Summing and clamping as double keeps a huge margin from overflowing int.
int enlarged(int size, double margin) {
    const double total = static_cast<double>(size) + std::trunc(2 * margin);
    return static_cast<int>(std::clamp(total, 1.0, static_cast<double>(WmfPicture::maxSize)));
}

} // namespace

std::optional<WmfPicture> symbolPicture(std::string_view kind, int width, int height,
                                        const Json& props, double margin) {
    const auto draw = symbols().find(kind);
    if (draw == symbols().end()) {
        return std::nullopt;
    }
    const double W = width;
    const double H = height;
    const double m = std::min(W, H);
    // A named object lets the conditional below yield a reference either way, so `props` is not
    // copied; properties that are no object then read as having no keys.
    const Json empty = Json::object();
    const Frame frame{W, H, m, W / 2, H / 2, m / 2 - 2, margin, props.is_object() ? props : empty};
    WmfPicture picture(enlarged(width, margin), enlarged(height, margin));
    draw->second(picture, frame);
    return picture;
}

} // namespace tarvik::OrvaneKalmetExport
