#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvik {

/// A small vector picture written as a placeable Windows metafile, for image components of
/// exported forms. Sizes stay within 1…32767, point lists within 65,535 points, and every
/// coordinate is rounded and clamped to a 16-bit word (NaN as 0), so no record can wrap.
class WmfPicture {
public:
    struct Point {
        double x = 0;
        double y = 0;
    };
    struct Polygon {
        std::vector<Point> points;
    };
    struct Polyline {
        std::vector<Point> points;
    };
    struct Ellipse {
        double left = 0, top = 0, width = 0, height = 0;
    };
    struct Rect {
        double left = 0, top = 0, width = 0, height = 0;
        /// Corner radius; 0 or less for square corners.
        double round = 0;
    };
    using Shape = std::variant<Polygon, Polyline, Ellipse, Rect>;

    struct Item {
        Shape shape;
        /// Colours as 0x00BBGGRR; none for no brush or no pen.
        std::optional<std::uint32_t> fill;
        std::optional<std::uint32_t> stroke;
        double width = 1;
    };

    static constexpr int maxSize = 32767;
    static constexpr std::size_t maxPoints = 65535;

    WmfPicture(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::vector<Item>& items() const { return m_items; }

    void addRect(double left, double top, double width, double height, double round,
                 std::optional<std::string_view> fill, std::optional<std::string_view> stroke,
                 double penWidth);
    void addEllipse(double left, double top, double width, double height,
                    std::optional<std::string_view> fill, std::optional<std::string_view> stroke,
                    double penWidth);
    void addPolygon(std::vector<Point> points, std::optional<std::string_view> fill,
                    std::optional<std::string_view> stroke, double penWidth);
    void addPolyline(std::vector<Point> points, std::string_view stroke, double penWidth);
    void add(Item item);

    /// "#RRGGBB" as 0x00BBGGRR: the text after its first character read as hexadecimal, 0 when
    /// that is not a 32-bit hexadecimal number.
    static std::uint32_t colorref(std::string_view text);

    /// The whole placeable metafile.
    std::vector<std::uint8_t> metafileData() const;
    /// The metafile as the picture data of a form's image: "TMetafile" with its length byte,
    /// the metafile's length as 32 bits, then the metafile.
    std::vector<std::uint8_t> pictureData() const;

private:
    int m_width;
    int m_height;
    std::vector<Item> m_items;
};

} // namespace tarvik
