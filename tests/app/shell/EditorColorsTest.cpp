/*
 * Covers the small helpers behind the editor's drawing: colour texts from projects, category and
 * pin colours, board names, measured text widths and the block fonts. Most tests are tables of
 * inputs with the expected result, including inputs that must fall back to a default. The colour
 * tests go both ways, from text to colour and back. The TextMeasure tests work on a cache shared
 * by the whole process, so the one that counts entries empties it first.
 */
#include "shell/EditorColors.h"

#include "catalog/PlcProfiles.h"
#include "shell/BoardDisplayName.h"
#include "shell/EditorFonts.h"
#include "shell/TextMeasure.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Close to black but equal to none of the colours written out in the tables, so a result that is
// the fallback can be told from a parsed one.
const QColor fallback(1, 2, 3);

TEST(EditorColorsTest, ProjectColourTexts) {
    const QPalette palette = QGuiApplication::palette();
    struct Case {
        std::optional<QString> text;
        QColor color;
    };
    // The digits are read as blue, green, red from the highest byte down: "$ff8000" is blue 255,
    // green 128, red 0. Short texts fill up from the low end, so "255" is 0x000255 with red 0x55
    // and green 0x02. A top byte of 0x80 picks a system colour by its low byte, such as 5 for the
    // palette's Base, and other values above 0xFFFFFF give the fallback.
    const Case cases[] = {
        {"$FF0000", QColor(0, 0, 255)},
        {"FF0000", QColor(0, 0, 255)},
        {"$0000FF", QColor(255, 0, 0)},
        {"$ff8000", QColor(0, 128, 255)},
        {"255", QColor(0x55, 0x02, 0)},
        {"+10", QColor(0x10, 0, 0)},
        // Too long for hexadecimal, still a 32-bit decimal: 0x3B9ACA00.
        {"1000000000", fallback},
        // Eight decimal digits are read as hexadecimal: 0x16777215 is a system colour (0x15).
        {"16777215", fallback},
        // Ten digits only as decimal: 2147483653 = 0x80000005.
        {"2147483653", palette.color(QPalette::Base)},
        {"$", fallback},
        {"", fallback},
        {std::nullopt, fallback},
        {"$GG0000", fallback},
        {"$1FF0000000", fallback},
        {"$80000005", palette.color(QPalette::Base)},
        {"$8000000F", palette.color(QPalette::Window)},
        {"$80000008", palette.color(QPalette::WindowText)},
        {"$80000012", palette.color(QPalette::WindowText)},
        {"$20000000", fallback},
    };
    for (const Case& c : cases) {
        // Names the text in the failure message, since the comparison alone would not tell which
        // row of the table failed.
        SCOPED_TRACE(c.text.value_or("(none)").toStdString());
        EXPECT_EQ(EditorColors::fromQvnColor(c.text, fallback), c.color);
    }
}

TEST(EditorColorsTest, ColourTextsRoundTrip) {
    EXPECT_EQ(EditorColors::qvnColorString(QColor(255, 0, 0)), "$0000FF");
    EXPECT_EQ(EditorColors::qvnColorString(Qt::white), "$FFFFFF");
    // An invalid colour is written as black.
    EXPECT_EQ(EditorColors::qvnColorString(QColor()), "$000000");
    // Components outside 0 to 1 are clamped: 1.2 gives red FF and -0.1 gives green 00. Blue 0.5 is
    // 127.5 of 255 and rounds to 80, which stands first in the text.
    EXPECT_EQ(EditorColors::qvnColorString(QColor::fromRgbF(1.2f, -0.1f, 0.5f)), "$8000FF");
    for (const QColor& color : {QColor(12, 200, 77), EditorColors::lcdBacklight(),
                                EditorColors::signalRed(), QColor::fromHsv(200, 90, 40)}) {
        const QColor back =
            EditorColors::fromQvnColor(EditorColors::qvnColorString(color), fallback);
        // Compares the plain RGB values, because QColor's own equality also looks at the colour
        // model and the last colour is given as HSV.
        EXPECT_EQ(back.rgb(), color.toRgb().rgb()) << color.name().toStdString();
    }
}

TEST(EditorColorsTest, CategoriesAreColouredByTheirName) {
    const QColor math = EditorColors::categoryColor("Math");
    const QColor other = EditorColors::categoryColor("Neznámá");
    EXPECT_EQ(math, QColor::fromRgbF(0.93f, 0.47f, 0.16f));
    // The last part of the path that is not empty decides, so a parent in front and a slash at the
    // end change nothing. "//" has no such part and gets the colour of an unknown category, as
    // does "math", since case counts.
    EXPECT_EQ(EditorColors::categoryColor("Main/Math"), math);
    EXPECT_EQ(EditorColors::categoryColor("Main/Math/"), math);
    EXPECT_EQ(EditorColors::categoryColor("math"), other);
    EXPECT_EQ(EditorColors::categoryColor(""), other);
    EXPECT_EQ(EditorColors::categoryColor("//"), other);
    EXPECT_EQ(EditorColors::categoryColor(QString::fromUtf8("Tarvik/Akční členy")),
              QColor::fromRgbF(0.88f, 0.44f, 0.14f));
    // The name holds the separator: the whole text must be tried first.
    EXPECT_EQ(EditorColors::categoryColor("I/O"), QColor::fromRgbF(0.12f, 0.45f, 0.85f));
    EXPECT_EQ(EditorColors::pinTypeColor(PinDataType::integer),
              QColor::fromRgbF(0.16f, 0.68f, 0.36f));
}

TEST(EditorColorsTest, BoardNamesResolveAliasesFirst) {
    const PlcProfiles& profiles = PlcProfiles::shared();
    struct Case {
        const char* profile;
        const char* board;
    };
    // Several profile names may lead to one board, as three do to "Arduino UNO R3". An unknown
    // name and an empty one both give "Braxo-P".
    const Case cases[] = {
        {"Braxo-P", "Braxo-P"},
        {"Tarvik Lambda", "Arduino UNO R3"},
        {"Arduino UNO", "Arduino UNO R3"},
        {"Tarvik Uno", "Arduino UNO R3"},
        {"Tarvik Kappa", "ZariZez"},
        {"Tarvik Sigma", "Arduino UNO R4"},
        {"Tarvik Omega", "ESP8266"},
        {"ESP32", "ESP32"},
        {"micro:bit", "BBC micro:bit V2"},
        {"LOGO!", "LOGO! 8 / 9"},
        {"Nic takového", "Braxo-P"},
        {"", "Braxo-P"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(boardDisplayName(QString::fromUtf8(c.profile), profiles),
                  QString::fromUtf8(c.board))
            << c.profile;
    }
}

TEST(TextMeasureTest, WidthsAreWholePixelsCachedPerFontAndBounded) {
    // The cache is static and may hold entries from earlier drawing. The exact counts below need
    // it to start empty.
    TextMeasure::clearCache();
    QFont ten = EditorFonts::blockMedium();
    QFont larger = EditorFonts::blockSemibold();
    const qreal width = TextMeasure::width("Časovač", ten);
    EXPECT_GT(width, 0);
    EXPECT_EQ(width, std::ceil(width));
    // The second request for the same text and font must be answered from the cache, so the count
    // after it is still 1. The same text in another font is an entry of its own.
    EXPECT_EQ(TextMeasure::width("Časovač", ten), width);
    EXPECT_EQ(TextMeasure::cachedCount(), 1);
    TextMeasure::width("Časovač", larger);
    EXPECT_EQ(TextMeasure::cachedCount(), 2);

    // Asks for 100 more different texts than the cache may hold, so it has to drop entries on the
    // way.
    for (int i = 0; i < TextMeasure::capacity + 100; ++i) {
        TextMeasure::width(QString::number(i), ten);
    }
    EXPECT_LE(TextMeasure::cachedCount(), TextMeasure::capacity);
    // The text may have been dropped by now. Measured anew or remembered, its width must be the
    // same.
    EXPECT_EQ(TextMeasure::width("Časovač", ten), width);
}

TEST(TextMeasureTest, RememberedFontKeysFollowEveryChangeOfTheFont) {
    // More fonts than are remembered, each a copy of the last with one attribute changed.
    std::vector<QFont> fonts{EditorFonts::blockMedium()};
    // Steps through the attributes in turn: i = 1 sets the size to 9 pixels, i = 2 flips italic, i
    // = 3 switches the weight, i = 4 sets 12 pixels. Neighbouring fonts thus differ in one
    // attribute only, which a key remembered for the wrong font would miss.
    for (int i = 1; i < 24; ++i) {
        QFont next = fonts.back();
        if (i % 3 == 0) {
            next.setWeight(next.weight() == QFont::Bold ? QFont::Normal : QFont::Bold);
        } else if (i % 3 == 1) {
            next.setPixelSize(8 + i);
        } else {
            next.setItalic(!next.italic());
        }
        fonts.push_back(next);
    }
    // The second round asks for the early fonts again after later ones may have pushed them out of
    // memory.
    for (int round = 0; round < 2; ++round) {
        for (const QFont& font : fonts) {
            EXPECT_EQ(TextMeasure::fontKey(font), font.key());
        }
    }
}

TEST(EditorFontsTest, SizesAreInPixelsAndKeepTheirOrder) {
    // pixelSize() is -1 for a font whose size was set in points, so these checks also pin down the
    // unit.
    EXPECT_EQ(EditorFonts::blockMedium().pixelSize(), 10);
    EXPECT_EQ(EditorFonts::blockSemibold().pixelSize(), 11);
    EXPECT_EQ(EditorFonts::blockSmall().pixelSize(), 9);
    EXPECT_EQ(EditorFonts::blockDigits().pixelSize(), 9);
    EXPECT_EQ(EditorFonts::blockSemibold().weight(), QFont::DemiBold);
}

} // namespace
} // namespace tarvik
